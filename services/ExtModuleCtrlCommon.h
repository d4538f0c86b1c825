// The launcher that document-event and API code run on the caller's own data
// manager.
#pragma once

#include "services/ExtModuleCtrl.h"

namespace CommuUtil {

class CExtModuleCtrlCommon : public CExtModuleCtrl {
public:
    INT Query(int code) override;
    INT Run(int type) override;
    // The data manager stays the caller's.
    virtual BOOL Open(HANDLE printer, INT jobId, DataMgr::IDataManagerAccess* dataManager);
};

} // namespace CommuUtil
