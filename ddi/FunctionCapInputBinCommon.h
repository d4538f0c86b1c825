// The paper sources of the settings model (function 7).
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapInputBinCommon : public CFunctionCapCommon {
public:
    virtual int InitializeInputBin(HANDLE printer, const DEVMODEW* devMode, DataMgr::CDataManagerCommon* dataManager);
};

} // namespace DDI
