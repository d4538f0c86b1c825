/*
 * Holds the small steps shared by printer events, each working on a data manager or driver name
 * supplied by the caller.
 */
#include "ddi/PrinterEventSteps.h"

#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/StoredUserData.h"
#include "services/RegSilentElevationCommon.h"

namespace DDI {

namespace {

constexpr DWORD kEventLoadFlags = 1;
constexpr int kPreviewEditor = 1;
constexpr int kJobArranger = 3;
constexpr DWORD kSilentPolicy = 3;
constexpr DWORD kUserRecordBits = 0x1 | 0x4;

} // namespace

bool InitializeEventDataManager(DataMgr::CDataManagerCommon& dataManager, HANDLE printer, int convertMode)
{
    return dataManager.Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, convertMode, nullptr,
                                  kEventLoadFlags, 0) != 0;
}

void RegisterCompanionPrograms(LPCWSTR driverName, IFilePath* paths, HANDLE printer)
{
    CommuUtil::CRegSilentElevationCommon elevation;
    if (!elevation.Initialize(driverName, paths, printer))
        return;
    // The results of both registrations are ignored, so one program's failure does not keep the
    // other from being tried.
    elevation.Register(kPreviewEditor, kSilentPolicy);
    elevation.Register(kJobArranger, kSilentPolicy);
}

// Both bits must be set: 0x5 and 0x7 qualify, 0x1 or 0x4 alone does not.
bool SavesUserRecordAtInstallation(DWORD capsCommon2) { return (capsCommon2 & kUserRecordBits) == kUserRecordBits; }

void SaveInstallationUserRecord(DataMgr::CDataManagerCommon& dataManager)
{
    // The host adapts the data manager for CStoredUserData and has to outlive the save that works
    // through it.
    DataMgr::CDataManagerUserDataHost host(dataManager);
    DataMgr::CStoredUserData(host).SaveUserAuthData(DataMgr::kSaveAtInstallation);
}

} // namespace DDI
