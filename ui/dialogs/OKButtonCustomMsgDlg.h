// The first button of the custom message dialog: OK, or Yes for a Yes/No
// message.
#pragma once

#include "ui/framework/controls/OKButton.h"

namespace UIProc {

class COKButtonCustomMsgDlg : public COKButton {
public:
    using COKButton::COKButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
