// The do-not-show-again box of a message-like dialog: it tells its dialog,
// and stores nothing in the settings.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CNotShowDialogCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnClick() override;
};

} // namespace UIProc
