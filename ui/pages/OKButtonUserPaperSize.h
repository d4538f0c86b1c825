// The OK button of the user paper size dialog: commits the chosen size to
// the paper size function and ends the dialog.
#pragma once

#include "ui/framework/controls/OKButton.h"

namespace UIProc {

class COKButtonUserPaperSize : public COKButton {
public:
    using COKButton::COKButton;
    int AdjustState(int state) override;
    int OnClick() override;
    int GetValueName(std::u16string& text) override;
};

} // namespace UIProc
