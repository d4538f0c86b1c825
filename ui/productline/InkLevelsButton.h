// The ink line's ink-levels button: it switches the printer's status
// monitoring on when the user agrees, then opens the monitor's ink view.
#pragma once

#include <optional>

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CInkLevelsButton : public CButton {
public:
    using CButton::CButton;

    int OnClick() override;
    int AdjustState(int state) override;

private:
    std::optional<bool> noMonitor_; // asked at the first refresh
};

} // namespace UIProc
