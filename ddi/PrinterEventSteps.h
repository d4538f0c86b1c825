// Steps that the installation of a queue and a connection to a shared
// printer take alike.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "platform/WinTypes.h"

class IFilePath;

namespace DDI {

inline constexpr int kConvertForInstallation = 2;

// The data manager of a printer event: no data file, no item list, model-load
// flags 1.
bool InitializeEventDataManager(DataMgr::CDataManagerCommon& dataManager, HANDLE printer, int convertMode);
// The preview editor and the job-arranging tool in the browser's elevation
// policy.
void RegisterCompanionPrograms(LPCWSTR driverName, IFilePath* paths, HANDLE printer);
// The summary's PrinterCapsCommon2 asks for the user record at installation
// (bits 0 and 2).
bool SavesUserRecordAtInstallation(DWORD capsCommon2);
void SaveInstallationUserRecord(DataMgr::CDataManagerCommon& dataManager);

} // namespace DDI
