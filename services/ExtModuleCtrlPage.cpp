/*
 * Starts companion programs and falls back to the page job monitor when Launch starts none. The
 * fallback serves type 22 alone and needs an initialised launcher, a job record, and the arranger
 * and preview switches both at 0. Exceptions from opening or running become FALSE.
 */
#include "services/ExtModuleCtrlPage.h"

#include "services/STMCtrlPage.h"

namespace CommuUtil {

namespace {

constexpr int kPageActionJobMonitor = 8;

} // namespace

CExtModuleCtrlPage::CExtModuleCtrlPage(DataManagerMaker makeDataManager) : makeDataManager_(std::move(makeDataManager))
{
}

BOOL CExtModuleCtrlPage::Open(HANDLE printer, INT jobId)
{
    try {
        return OpenWithOwnDataManager(printer, jobId, makeDataManager_);
    } catch (...) {
        return FALSE;
    }
}

INT CExtModuleCtrlPage::Query(int) { return 0; }

INT CExtModuleCtrlPage::Run(int type)
{
    try {
        const BOOL launched = Launch(type);
        if (launched)
            return TRUE;
        if (type != kExtRunPageJobMonitor || !IsInitialized() || JobArrangerSwitch() != 0 || PreviewSwitch() != 0)
            return launched;
        CSTMCtrlPage monitor;
        if (!monitor.LoadMonitorInfo(Printer()) || Job() == nullptr)
            return launched;
        // The monitor gets the id from the spooler's record, hence the null check on Job() above.
        return monitor.LaunchMonitor(kPageActionJobMonitor, Job()->JobId);
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
