// The launcher of the page line: companion programs and the page job monitor.
#pragma once

#include "services/ExtModuleCtrl.h"

namespace CommuUtil {

inline constexpr int kExtRunPageJobMonitor = 22;

class CExtModuleCtrlPage : public CExtModuleCtrl {
public:
    explicit CExtModuleCtrlPage(DataManagerMaker makeDataManager);

    INT Query(int code) override;
    INT Run(int type) override;
    virtual BOOL Open(HANDLE printer, INT jobId);

private:
    DataManagerMaker makeDataManager_;
};

} // namespace CommuUtil
