/*
 * Starts the printer's status monitor from two buttons. Both first load the monitor information
 * through LoadPageMonitor and stop with 0 if that fails, then pass an action number to Launch: 0
 * or 1 by function for the monitor button, 7 for toner levels.
 */
#include "ui/productline/PageStatusMonitorButton.h"

#include "services/STMCtrlPage.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {
namespace {

constexpr DWORD kMonitorFid = 701;
constexpr DWORD kSecondViewFid = 702;
constexpr int kShowMonitor = 0;
constexpr int kShowSecondView = 1;
constexpr int kShowTonerLevels = 7;
constexpr DWORD kMonitorNotStarted = 26;
// The monitor information that names a page monitor.
constexpr int kMonitorAnswers = 1;

// Loads the page monitor's information for the control's printer.
bool LoadPageMonitor(CComCtrl& control, CommuUtil::CSTMCtrlPage& monitor)
{
    // The order matters: the information is loaded only with an opened printer, and its result is
    // read only after a successful load.
    const CUIProcManagerLine::PrinterHandle printer = CUIProcManagerLine::OpenPrinterOf(control.GetDataManager());
    return printer && monitor.LoadMonitorInfo(printer.get()) && monitor.InfoResult() == kMonitorAnswers;
}

void Launch(CComCtrl& control, CommuUtil::CSTMCtrlPage& monitor, int action)
{
    // A failed start is reported here and not returned, so the click handlers still answer 1.
    if (!monitor.LaunchMonitor(action, 0))
        control.ShowFunctionMessage(kMonitorNotStarted, {});
}

} // namespace

int CStatusMonitorButtonPage::OnClick()
{
    CommuUtil::CSTMCtrlPage monitor;
    if (!LoadPageMonitor(*this, monitor))
        return 0;
    const DWORD fid = GetFid();
    if (fid != kMonitorFid && fid != kSecondViewFid)
        return 1;
    Launch(*this, monitor, fid == kMonitorFid ? kShowMonitor : kShowSecondView);
    return 1;
}

int CTonerLevelsButton::OnClick()
{
    CommuUtil::CSTMCtrlPage monitor;
    if (!LoadPageMonitor(*this, monitor))
        return 0;
    Launch(*this, monitor, kShowTonerLevels);
    return 1;
}

} // namespace UIProc
