// The automatic-duplex box of the user paper size dialog: sizes are checked
// against the automatic-duplex limits while it is checked.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CCheckBoxAutoDuplexUserPaperSize : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    void LoadValue() override;
    int OnClick() override;
};

} // namespace UIProc
