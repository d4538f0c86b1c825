// The quiet-mode check box: it shows and edits the data manager's quiet-mode
// choice (element 1 checked, 0 clear) instead of the setting; the setting
// and the stored "SilentMode" follow the choice only at OK.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CQuietModeCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;

    void LoadValue() override;
    // Records the choice and the box's change bits; commits nothing.
    int OnClick() override;
    int OnOK() override;
};

} // namespace UIProc
