// The Delete button of the user paper size dialog.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CButtonDeleteUserPaperSize : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
