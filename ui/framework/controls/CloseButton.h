// The Close button: ends the dialog like OK; as a cancel-type button it also
// hears Escape.
#pragma once

#include "ui/framework/controls/OKButton.h"

namespace UIProc {

class CCloseButton : public COKButton {
public:
    using COKButton::COKButton;
    DWORD GetControlType() override { return ControlType::CancelButton; }
};

} // namespace UIProc
