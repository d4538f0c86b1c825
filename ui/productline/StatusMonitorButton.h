// The ink line's button that opens the status monitor (function 601) or its
// second view (602); disabled when the printer has no status monitor.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class IUIDataManager;

// The message shown when the monitor cannot be started.
inline constexpr DWORD kMonitorStartFailedMessage = 26;

// Disabled (2) when the printer's monitor information answers that there is
// no monitor; a hidden state stays hidden.
int MonitorButtonState(IUIDataManager* data, int state);

class CStatusMonitorButton : public CIconButton {
public:
    using CIconButton::CIconButton;

    int OnClick() override;
    int AdjustState(int state) override
    {
        return MonitorButtonState(GetDataManager(), CIconButton::AdjustState(state));
    }
};

} // namespace UIProc
