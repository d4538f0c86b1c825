// A property-sheet page of the style template.
#pragma once

#include "uires/USTInfoBase.h"

namespace UIRes {

class CUSTPropertySheetInfo : public CUSTInfoBase {
public:
    // The page's Hide list, filled on first use by the property-sheets manager.
    USTConditionList& HideList() { return hide_; }

private:
    USTConditionList hide_;
};

} // namespace UIRes
