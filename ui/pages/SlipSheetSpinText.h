// The slip-sheet count: its upper bound is the current value of function
// 14, and its text holds as many digits as that bound.
#pragma once

#include "ui/framework/controls/SpinText.h"

namespace UIProc {

class CSlipSheetSpinText : public CSpinText {
public:
    using CSpinText::CSpinText;
    void LoadValue() override;
    int GetMax() override;
};

} // namespace UIProc
