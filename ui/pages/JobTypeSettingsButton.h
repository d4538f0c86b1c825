// The settings button of the job type: the confidential-job dialog, the
// authentication dialog (or its message when the authentication mode rules
// it out), else the button's own dialog.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CJobTypeSettingsButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
