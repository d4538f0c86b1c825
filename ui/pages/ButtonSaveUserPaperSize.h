// The Save button of the user paper size dialog: saves a new size (within
// the limits) or the changes of a saved one, and stores the sizes at once.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CButtonSaveUserPaperSize : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
