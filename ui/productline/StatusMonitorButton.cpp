/*
 * Launches the status monitor on a click and works out whether the button should be enabled. The
 * state check asks the printer once and caches the answer in the caller's optional, while a click
 * opens the printer and loads the monitor information anew.
 */
#include "ui/productline/StatusMonitorButton.h"

#include <optional>

#include "services/STMCtrlInk.h"
#include "ui/productline/IJPCmdUtil.h"

namespace UIProc {
namespace {

constexpr int kNoMonitor = -2;

// The monitor action of the button's function.
std::optional<int> MonitorAction(DWORD functionId)
{
    switch (functionId) {
    case 601: return 2;
    case 602: return 3;
    default: return std::nullopt;
    }
}

} // namespace

bool PrinterHasNoMonitor(IUIDataManager* data)
{
    IJPUtil::CIJPCmdUtil printer(data);
    // A printer that cannot be opened counts as not having answered, so the button is not disabled
    // on that account.
    if (!printer.GetPrinter())
        return false;
    // The answer counts, not the load: an information call that answers
    // "no monitor" leaves no record to load.
    CommuUtil::CSTMCtrlInk monitor;
    monitor.LoadMonitorInfo(printer.GetPrinter(), CommuUtil::kInkMonitorInfoKind);
    return monitor.GetInfoResult() == kNoMonitor;
}

int MonitorButtonState(IUIDataManager* data, std::optional<bool>& known, int state)
{
    // A hidden button returns before the query, so it costs no printer access.
    if (state == ControlState::Hidden)
        return state;
    // An answer of false is cached as well; only an empty optional leads to a query.
    if (!known)
        known = PrinterHasNoMonitor(data);
    return *known ? ControlState::Disabled : state;
}

int CStatusMonitorButton::OnClick()
{
    IJPUtil::CIJPCmdUtil printer(GetDataManager());
    CommuUtil::CSTMCtrlInk monitor;
    monitor.LoadMonitorInfo(printer.GetPrinter(), CommuUtil::kInkMonitorInfoKind);
    const std::optional<int> action = MonitorAction(GetFid());
    // A function other than 601 and 602 has no action, so the click counts as handled without a
    // launch.
    if (!action)
        return 1;
    if (!monitor.LaunchMonitor(*action, printer.GetPrinter(), nullptr, TRUE))
        ShowFunctionMessage(kMonitorStartFailedMessage, {});
    return 1;
}

} // namespace UIProc
