// The check box of the custom message dialog with which the user asks not
// to see the message again: a click writes the choice at once, whatever
// button then ends the dialog. It stores nothing in the settings.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CNotShowCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    // The box shows what the user ticked, not a setting.
    void LoadValue() override {}
    int AdjustState(int state) override;
    int OnClick() override;
};

} // namespace UIProc
