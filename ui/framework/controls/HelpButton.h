// The Help button: shows the help topic of its own help id.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CHelpButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
