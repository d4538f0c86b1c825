// The page line's extended-settings button: Ctrl+Alt+Z hands the printer to
// the printer-setting module's adjustment, Ctrl+Alt+4 opens the service
// dialog where the model allows it; any other click is a plain one.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class CExtendSettingButtonPage : public CIconButton {
public:
    using CIconButton::CIconButton;

    // 1 when the module was called or the service dialog did not end with
    // 2; the plain click's answer otherwise; 0 without the data manager, UI
    // manager or dialog.
    int OnClick() override;
};

} // namespace UIProc
