// The ZQDI2 wrapper of the page line: the common operations over a page-line
// data manager; it has no status-monitor item and no bulk record.
#pragma once

#include "api/devmode/ZQDI2WrapperCommon.h"

namespace DevmodeAPI {

class CZQDI2WrapperPage : public CZQDI2WrapperCommon {
public:
    using CZQDI2WrapperCommon::CZQDI2WrapperCommon;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
};

} // namespace DevmodeAPI
