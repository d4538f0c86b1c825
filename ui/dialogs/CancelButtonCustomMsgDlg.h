// The second button of the custom message dialog: Cancel, or No for a Yes/No
// message. As the dialog's cancel button it also takes Escape, hidden or
// not.
#pragma once

#include "ui/framework/controls/CancelButton.h"

namespace UIProc {

class CCancelButtonCustomMsgDlg : public CCancelButton {
public:
    using CCancelButton::CCancelButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
