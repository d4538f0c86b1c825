// The smallest and largest paper the printer takes in its current settings,
// packed as width in the low word and length in the high word.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapPaperSizeExtentCommon : public CFunctionCapCommon {
public:
    virtual int InitializeExtent(HANDLE printer, const DEVMODEW* devMode, DataMgr::CDataManagerCommon* dataManager);
    virtual int GetMaxExtent(DWORD* packed);
    virtual int GetMinExtent(DWORD* packed);
    // The limits under automatic duplex expansion (function 849) and the
    // box size (function 860).
    virtual int AdjustMaxExtent(LONG* width, LONG* length);
    virtual int AdjustMinExtent(LONG* width, LONG* length);

private:
    struct Limits {
        SHORT width;
        SHORT length;
        bool maximum;
    };
    int GetExtent(const Limits& limits, DWORD* packed);
    // Adjusts one value toward the attribute of the element: raise or lower.
    void AdjustToward(DWORD functionId, DWORD eid, SHORT attributeId, bool raise, LONG* value);
};

} // namespace DDI
