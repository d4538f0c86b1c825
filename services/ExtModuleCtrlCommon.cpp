/*
 * Runs launches on a data manager lent by the caller: Open hands it to the base class and
 * initialises on it, and Run refuses while the launcher is uninitialised.
 */
#include "services/ExtModuleCtrlCommon.h"

namespace CommuUtil {

INT CExtModuleCtrlCommon::Query(int) { return 0; }

INT CExtModuleCtrlCommon::Run(int type)
{
    if (!IsInitialized() || DataManager() == nullptr)
        return FALSE;
    return Launch(type);
}

BOOL CExtModuleCtrlCommon::Open(HANDLE printer, INT jobId, DataMgr::IDataManagerAccess* dataManager)
{
    // Cleared first, so a reopen with a null argument leaves Run refusing.
    ClearInitialized();
    if (printer == nullptr || dataManager == nullptr)
        return FALSE;
    LendDataManager(dataManager);
    return Initialize(printer, jobId);
}

} // namespace CommuUtil
