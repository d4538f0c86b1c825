// The ink line's maintenance buttons: after the user confirms, the nozzle
// check or the head cleaning goes to the printer as a maintenance job; the
// button then opens its node's dialog as any button does.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class CIJPUtilButton : public CIconButton {
public:
    using CIconButton::CIconButton;

    int OnClick() override;
    // The alignment button (function 610) is never enabled.
    int AdjustState(int state) override;
};

} // namespace UIProc
