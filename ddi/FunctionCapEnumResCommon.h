// Resolutions of the settings model (function 5) as pairs of dots per inch.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapEnumResCommon : public CFunctionCapCommon {
public:
    virtual int InitializeResolution(HANDLE printer, const DEVMODEW* devMode, DataMgr::CDataManagerCommon* dataManager);
    // Two LONGs per entry: horizontal, vertical.
    virtual int GetResolutions(int mode, DWORD* count, LONG* pairs);
};

} // namespace DDI
