// The ink line's button that opens the status monitor (function 601) or its
// second view (602); disabled when the printer has no status monitor.
#pragma once

#include <optional>

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class IUIDataManager;

// The message shown when the monitor cannot be started.
inline constexpr DWORD kMonitorStartFailedMessage = 26;

// Whether the printer's monitor information answers that there is no
// monitor. A button asks once, at its first refresh, and keeps the answer
// while its dialog is open.
bool PrinterHasNoMonitor(IUIDataManager* data);

// Disabled (2) when the printer has no monitor (asked once through `known`);
// a hidden state stays hidden.
int MonitorButtonState(IUIDataManager* data, std::optional<bool>& known, int state);

class CStatusMonitorButton : public CIconButton {
public:
    using CIconButton::CIconButton;

    int OnClick() override;
    int AdjustState(int state) override
    {
        return MonitorButtonState(GetDataManager(), noMonitor_, CIconButton::AdjustState(state));
    }

private:
    std::optional<bool> noMonitor_;
};

} // namespace UIProc
