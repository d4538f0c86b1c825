// The status-monitor switch of the ink printers (function 222): checked, the
// printer's status monitor runs. What it learns when the page opens (whether
// the printer's switch can be written, whether the driver's region setting
// hides the box, whether the monitor was on) holds until the dialog closes.
// OK writes the printer's switch and, for a monitor that was off, starts it.
#pragma once

#include <optional>

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CStmCheck : public CCheckBox {
public:
    using CCheckBox::CCheckBox;

    int OnInit() override;
    int OnOK() override;
    // The printer's default switch ("Def_STM", else "STMSetting") sets the
    // function; 1 when the default was read.
    int ResetToDefault() override;
    int AdjustState(int state) override;

    bool IsWritable() const { return writable_ != 0; }
    bool IsInUse() const { return inUse_ != 0; }
    bool WasMonitorOn() const { return monitorWasOn_ != 0; }

private:
    DWORD writable_ = 0;
    DWORD inUse_ = 0;
    DWORD resolveFlags_ = 0;
    DWORD switchValue_ = 0;
    DWORD monitorWasOn_ = 1;
    // Whether the printer has no monitor, asked at the first refresh that
    // needs it and kept while the dialog is open.
    std::optional<bool> noMonitor_;
};

} // namespace UIProc
