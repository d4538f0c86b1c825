// The OK button: the dialog's OK handling, then the dialog ends with IDOK.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class COKButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
