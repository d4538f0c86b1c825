/*
 * Starts companion programs for one printer and, where the base class starts none, turns to the
 * status monitor. Open initialises on a data manager of the launcher's own and then reads the
 * monitor mode from the job's DEVMODE. Run offers the type to Launch first and goes on to the
 * monitor only when that fails and launch flags can be read. Monitor information is loaded into a
 * local object on each use, so none is kept between calls.
 */
#include "services/ExtModuleCtrlInk.h"

#include "services/ClientSidePrinter.h"
#include "services/LaunchChecks.h"
#include "services/STMCtrlInk.h"

namespace CommuUtil {

namespace {

constexpr int kActionJobMonitorMode1 = 7;
constexpr int kActionJobMonitor = 8;
constexpr int kActionJobMonitorClient = 22;
constexpr int kActionCacheRefreshTimed = 14;
constexpr int kActionPanel = 13;
constexpr DWORD kJobMonitorMode1 = 1;

} // namespace

CExtModuleCtrlInk::CExtModuleCtrlInk(DataManagerMaker makeDataManager) : makeDataManager_(std::move(makeDataManager)) {}

BOOL CExtModuleCtrlInk::Open(HANDLE printer, INT jobId)
{
    try {
        // Reset before opening, so that a failed open or an unreadable DEVMODE item leaves 0 and
        // not the previous job's mode.
        jobMonitorMode_ = 0;
        if (!OpenWithOwnDataManager(printer, jobId, makeDataManager_))
            return FALSE;
        DWORD mode = 0;
        if (ReadJobDevmodeItem(DataMgr::kDevmodeItemJobMonitorMode, &mode))
            jobMonitorMode_ = mode;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

INT CExtModuleCtrlInk::Query(int code)
{
    try {
        if (code != kExtRunMonitorCacheRefresh && code != kExtRunMonitorPanel)
            return -1;
        CSTMCtrlInk monitor;
        if (!monitor.LoadMonitorInfo(Printer(), kInkMonitorInfoKind))
            return -1;
        // A load that succeeds but leaves the monitor uninitialised is a definite 1; only a failed
        // load counts as undecided, -1.
        if (!monitor.IsInitialized())
            return 1;
        return IsUsableMonitorKind(monitor.GetMonitorKind()) ? 0 : 1;
    } catch (...) {
        return -1;
    }
}

INT CExtModuleCtrlInk::Run(int type)
{
    try {
        if (!IsInitialized() || DataManager() == nullptr)
            return FALSE;
        const BOOL launched = Launch(type);
        if (launched)
            return TRUE;
        DWORD flags = 0;
        if (!LaunchFlags(&flags))
            return launched;
        switch (type) {
        case kExtRunJobMonitor: return RunJobMonitor(flags) ? TRUE : launched;
        case kExtRunMonitorCacheRefresh: return LaunchMonitorAction(kActionCacheRefreshTimed, FALSE);
        case kExtRunMonitorPanel: return LaunchMonitorAction(kActionPanel, TRUE);
        default: return launched;
        }
    } catch (...) {
        return FALSE;
    }
}

BOOL CExtModuleCtrlInk::RunJobMonitor(DWORD flags)
{
    bool platformRule = true;
    if (flags & DataMgr::kLaunchFlagJobMonitorNeedsClient) {
        platformRule = IsClientSidePrinter(DataManager()->GetPrinterInfo2()) || IsOldWindowsNT();
        StartJobMonitor(kActionJobMonitorClient);
    }
    // Switch values 0 and 2 let the job monitor start, so 1 ends here with FALSE. With the client
    // flag clear, platformRule is still true and the switch alone decides.
    if ((JobArrangerSwitch() != 0 && JobArrangerSwitch() != 2) || !platformRule)
        return FALSE;
    StartJobMonitor(jobMonitorMode_ == kJobMonitorMode1 ? kActionJobMonitorMode1 : kActionJobMonitor);
    return TRUE;
}

BOOL CExtModuleCtrlInk::StartJobMonitor(int action)
{
    if (Printer() == nullptr || Job() == nullptr || !DataManager()->HasUICore())
        return FALSE;
    CSTMCtrlInk monitor;
    monitor.LoadMonitorInfo(Printer(), kInkMonitorInfoKind);
    if (!IsUsableMonitorKind(monitor.GetMonitorKind()))
        return FALSE;
    // The job monitor opens its own window when the job needs attention.
    return monitor.LaunchMonitor(action, Printer(), Job(), FALSE);
}

BOOL CExtModuleCtrlInk::LaunchMonitorAction(int action, BOOL shown)
{
    CSTMCtrlInk monitor;
    if (!monitor.LoadMonitorInfo(Printer(), kInkMonitorInfoKind))
        return FALSE;
    // No printer or job is passed on, so unlike StartJobMonitor this needs no job record.
    return monitor.LaunchMonitor(action, nullptr, nullptr, shown);
}

} // namespace CommuUtil
