// The Reset button of a dialog: every control of the dialog back to its
// function's default, except the controls whose flag keeps them out of it.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

// A control node whose flag has this bit is left alone by the Reset button.
inline constexpr DWORD kKeptOnReset = 0x100000;

class CResetDialogButton : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
