// The customisation wrapper of the page line: the common bodies over a
// page-line data manager.
#pragma once

#include "api/devmode/UICFWrapperCommon.h"

namespace DevmodeAPI {

class CUICFWrapperPage : public CUICFWrapperCommon {
public:
    using CUICFWrapperCommon::CUICFWrapperCommon;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
    void ReadCustomValue(DWORD id, DWORD* value) override;
    void ReadCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size) override;
    void WriteCustomValue(DWORD id, DWORD value) override;
    void ReadCustomValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll) override;
    DWORD GetInterfaceVersion(DWORD ignored, DWORD* version) override;
};

} // namespace DevmodeAPI
