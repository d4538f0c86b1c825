/*
 * Binds a check box to the printer's status-monitor switch. OnInit must run first: it records
 * whether the box is in use, whether the switch can be written and whether the monitor was on, and
 * AdjustState and OnOK act on those fields. The switch counts the opposite way to the function's
 * elements: switch 0 is on and matches element 1, switch 1 is off and matches element 0. The
 * printer is opened for each operation and closed again by its handle.
 */
#include "ui/productline/StmCheck.h"

#include <memory>

#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"
#include "services/FilePath.h"
#include "services/STMCtrlInk.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {
namespace {

// The driver INI value (section "Region Setting", key AOWSF) that takes the
// box away in a region.
constexpr FileUtil::FilePathId kHideMonitorSwitchIni = 73;
constexpr DWORD kIniValueChars = 260;
constexpr DWORD kResolveNotWritten = 0x1;
constexpr DWORD kMonitorOnElement = 1;
constexpr DWORD kMonitorOffElement = 0;
constexpr DWORD kSwitchOn = 0;
constexpr DWORD kSwitchOff = 1;
constexpr int kNoMonitorAnswer = -2;
constexpr int kLaunchAction = 12;
constexpr int kMonitorKindA = 3;
constexpr int kMonitorKindB = 4;
constexpr DWORD kAccessFunction = 112;
constexpr DWORD kFlagForAccess1 = 0x100;
constexpr DWORD kFlagForAccess2 = 0x200;

using PrinterHandle = CUIProcManagerLine::PrinterHandle;

// Hides the box only when the value is read, parses as an integer and is not zero: "1" hides it,
// while "0" or a failed read leaves it in place.
bool IsHiddenByRegion(IFilePath& paths)
{
    // The extra character leaves room for the terminator after 260 characters of text.
    WCHAR text[kIniValueChars + 1] = {};
    int value = 0;
    return paths.GetIniString(kHideMonitorSwitchIni, text, kIniValueChars + 1) == 1 &&
           ParseIntegerW(&value, text, static_cast<int>(kIniValueChars)) == 1 && value != 0;
}

} // namespace

int CStmCheck::OnInit()
{
    IUIDataManager* data = GetDataManager();
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    if (!GetPackage() || !GetUIProcManager() || !paths)
        return 0;
    // If the printer does not open, resolveFlags_ keeps its initial 0 and the box counts as
    // writable; OnOK opens the printer again and writes nothing if that fails.
    if (const PrinterHandle printer = CUIProcManagerLine::OpenPrinterOf(data)) {
        CommuUtil::CSTMCtrlInk monitor;
        monitor.ResolveSTMSetting(printer.get(), &resolveFlags_, &switchValue_, nullptr);
    }
    if (IsHiddenByRegion(*paths)) {
        inUse_ = 0;
        return 1;
    }
    inUse_ = 1;
    writable_ = (resolveFlags_ & kResolveNotWritten) ? 0 : 1;
    // Taken at opening, before the user can change the box, because OnOK needs the earlier state
    // to tell a monitor being switched on from one already on.
    monitorWasOn_ = CurrentValue() == kMonitorOnElement ? 1 : 0;
    return 1;
}

int CStmCheck::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    if (!inUse_)
        return ControlState::Hidden;
    // A state that arrives disabled stays so; any other becomes normal or disabled by writable_
    // alone.
    if (state != ControlState::Disabled)
        state = writable_ ? ControlState::Normal : ControlState::Disabled;
    if (state != ControlState::Normal)
        return state;
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    DWORD flag = 0;
    if (engine)
        engine->GetAttribute(UICore::CNodeDataAccessor::Function(GetFid()), kFlagAttribute, &flag);
    const DWORD access = data ? data->GetItemValue(kAccessFunction, 0) : 0;
    // Access value 1 is matched with flag 0x100 and value 2 with 0x200; a flag set for the other
    // value does not disable the box.
    if ((access == 1 && (flag & kFlagForAccess1)) || (access == 2 && (flag & kFlagForAccess2)))
        return ControlState::Disabled;
    // Set to false before the printer is opened, so a failed opening also counts as the answer and
    // later refreshes do not try again.
    if (!noMonitor_) {
        noMonitor_ = false;
        if (const PrinterHandle printer = CUIProcManagerLine::OpenPrinterOf(data)) {
            CommuUtil::CSTMCtrlInk monitor;
            monitor.LoadMonitorInfo(printer.get(), CommuUtil::kInkMonitorInfoKind);
            noMonitor_ = monitor.GetInfoResult() == kNoMonitorAnswer;
        }
    }
    return *noMonitor_ ? ControlState::Disabled : state;
}

int CStmCheck::OnOK()
{
    IUIDataManager* data = GetDataManager();
    if (!GetPackage() || !GetUIProcManager() || !data)
        return 0;
    // A box hidden by region or not writable reports success without touching the printer, so it
    // does not hold up the dialog's OK.
    if (!writable_ || !inUse_)
        return 1;
    const PrinterHandle printer = CUIProcManagerLine::OpenPrinterOf(data);
    if (!printer)
        return 1;
    CommuUtil::CSTMCtrlInk monitor;
    // Read from the window itself. A state that is neither checked nor unchecked matches no branch
    // below and leaves the switch alone.
    const LRESULT check = SendMessageW(GetHwnd(), BM_GETCHECK, 0, 0);
    if (check == BST_CHECKED) {
        monitor.SetSTMSetting(printer.get(), kSwitchOn);
        // The switch is written even if it was already on, but the launch needs a monitor that was
        // off at opening, information that loads and a kind of 3 or 4.
        if (!monitorWasOn_ && monitor.LoadMonitorInfo(printer.get(), CommuUtil::kInkMonitorInfoKind)) {
            const int kind = monitor.GetMonitorKind();
            if (kind == kMonitorKindA || kind == kMonitorKindB)
                monitor.LaunchMonitor(kLaunchAction, printer.get(), nullptr, TRUE);
        }
    } else if (check == BST_UNCHECKED) {
        monitor.SetSTMSetting(printer.get(), kSwitchOff);
    }
    return 1;
}

int CStmCheck::ResetToDefault()
{
    IUIDataManager* data = GetDataManager();
    const PrinterHandle printer = CUIProcManagerLine::OpenPrinterOf(data);
    if (!data || !printer)
        return 0;
    CommuUtil::CSTMCtrlInk monitor;
    DWORD value = 0;
    const BOOL defaultRead = monitor.GetDefaultSTMSetting(printer.get(), &value);
    // Without a default the current switch is used, and if that fails too, 0, which means on. The
    // function is set in all three cases, but the return value is 1 only for the first.
    if (!defaultRead && !monitor.GetSTMSetting(printer.get(), &value))
        value = 0;
    // Turns the switch into an element: switch 0 selects element 1, any other value element 0. The
    // printer's own switch is not written here.
    data->SetItemValue(GetFid(), value != 0 ? kMonitorOffElement : kMonitorOnElement, 0, nullptr, 0, 0, 0);
    return defaultRead ? 1 : 0;
}

} // namespace UIProc
