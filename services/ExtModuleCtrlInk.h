// The launcher of the ink line: companion programs, the status monitor's job
// mode and the check for a usable status monitor.
#pragma once

#include "services/ExtModuleCtrl.h"

namespace CommuUtil {

inline constexpr int kExtRunJobMonitor = kExtProgramStatusJob;
inline constexpr int kExtRunMonitorCacheRefresh = 20;
inline constexpr int kExtRunMonitorPanel = 21;

class CExtModuleCtrlInk : public CExtModuleCtrl {
public:
    explicit CExtModuleCtrlInk(DataManagerMaker makeDataManager);

    // 0 when the printer has a usable status monitor (codes 20 and 21), 1 when
    // it has none, -1 when that cannot be told or for other codes.
    INT Query(int code) override;
    INT Run(int type) override;
    virtual BOOL Open(HANDLE printer, INT jobId);

    DWORD JobMonitorMode() const { return jobMonitorMode_; }

private:
    BOOL RunJobMonitor(DWORD flags);
    BOOL StartJobMonitor(int action);
    BOOL LaunchMonitorAction(int action, BOOL shown);

    DataManagerMaker makeDataManager_;
    DWORD jobMonitorMode_ = 0;
};

} // namespace CommuUtil
