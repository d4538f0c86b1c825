// The Cancel button: ends the dialog with IDCANCEL; as a cancel-type button
// it also hears Escape.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CCancelButton : public CButton {
public:
    using CButton::CButton;
    DWORD GetControlType() override { return ControlType::CancelButton; }
    int OnClick() override;
};

} // namespace UIProc
