// The media type combos. The ink combo brings the paper source along that
// the chosen media recommends and holds back the conditional messages when
// that source is already in use; the second version asks the engine for the
// recommended source only across media groups, and rolls the whole change
// back, media and source, when the user declines a message.
#pragma once

#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CPaperTypeComboInk : public CCombo {
public:
    using CCombo::CCombo;
    int OnSelChange() override;
};

class CPaperTypeComboV2 : public CPaperTypeComboInk {
public:
    using CPaperTypeComboInk::CPaperTypeComboInk;
    int OnSelChange() override;

    static bool IsSameMediaGroup(DWORD first, DWORD second) { return first == second; }
    bool IsSameGroup() const { return sameGroup_ != 0; }

private:
    bool SameGroupAsCurrent(DWORD selected);

    DWORD sameGroup_ = 0;
};

} // namespace UIProc
