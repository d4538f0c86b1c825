/*
 * A click makes sure that status monitoring is on, asking the user first when it is off, and then
 * starts the monitor with its ink action. On a refresh, the state computed by the base button goes
 * through a helper shared with the status monitor button, which also receives the remembered
 * monitor answer.
 */
#include "ui/productline/InkLevelsButton.h"

#include "services/STMCtrlInk.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/IJPCmdUtil.h"
#include "ui/productline/StatusMonitorButton.h"

namespace UIProc {
namespace {

constexpr DWORD kNotWrittenBit = 0x1;
constexpr DWORD kMonitoringOn = 0;
constexpr DWORD kMonitorFunction = 222;
constexpr DWORD kMonitorUsable = 1;
constexpr int kActionInkLevels = 11, kActionMonitoringOn = 12;
// Monitoring is off and cannot be switched on; the question whether to
// switch it on.
constexpr DWORD kCannotSwitchMessage = 36, kSwitchOnMessage = 37;

} // namespace

int CInkLevelsButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    IJPUtil::CIJPCmdUtil printer(data);
    CommuUtil::CSTMCtrlInk monitor;
    // Both values start at 0, which reads as monitoring being on, so a call that leaves them
    // untouched leads straight to the launch.
    DWORD flags = 0;
    DWORD monitorSwitch = 0;
    monitor.ResolveSTMSetting(printer.GetPrinter(), &flags, &monitorSwitch, nullptr);
    bool switchedOn = false;
    if (monitorSwitch != 0) {
        if (flags & kNotWrittenBit) {
            ShowFunctionMessage(kCannotSwitchMessage, {});
            return 1;
        }
        if (ShowFunctionMessage(kSwitchOnMessage, {}) == IDNO)
            return 1;
        monitor.SetSTMSetting(printer.GetPrinter(), kMonitoringOn);
        if (data)
            data->SetItemValue(kMonitorFunction, kMonitorUsable, 0, nullptr, 0, 0, 0);
        switchedOn = true;
    }
    monitor.LoadMonitorInfo(printer.GetPrinter(), CommuUtil::kInkMonitorInfoKind);
    if (!monitor.LaunchMonitor(kActionInkLevels, printer.GetPrinter(), nullptr, TRUE)) {
        ShowFunctionMessage(kMonitorStartFailedMessage, {});
        return 1;
    }
    // The second launch follows only when this click switched monitoring on and the ink view has
    // started; its result is not reported.
    if (switchedOn)
        monitor.LaunchMonitor(kActionMonitoringOn, printer.GetPrinter(), nullptr, TRUE);
    return 1;
}

int CInkLevelsButton::AdjustState(int state)
{
    return MonitorButtonState(GetDataManager(), noMonitor_, CButton::AdjustState(state));
}

} // namespace UIProc
