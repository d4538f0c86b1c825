#include "ddi/PrinterEventSteps.h"

#include "datamgr/StoredUserData.h"
#include "services/RegSilentElevationCommon.h"

namespace DDI {

namespace {

constexpr DWORD kEventLoadFlags = 1;
constexpr int kPreviewEditor = 1;
constexpr int kJobArranger = 3;
constexpr DWORD kSilentPolicy = 3;
constexpr DWORD kUserRecordBits = 0x1 | 0x4;

// The data manager as the per-user records see it.
class CEventUserDataHost : public DataMgr::IStoredUserDataHost {
public:
    explicit CEventUserDataHost(DataMgr::CDataManagerCommon& dataManager) : dataManager_(dataManager) {}
    HANDLE GetPrinterHandle() override { return dataManager_.GetPrinterHandle(); }
    UICore::CUICore* FindUICore() override { return dataManager_.GetUICore(); }
    DataMgr::CLogPrinterCommon* FindLogPrinter() override { return dataManager_.GetLogPrinter(); }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return dataManager_.GetPrinterInfo2(); }
    DataMgr::CLogPrinterCommon* GetLogPrinter() override { return dataManager_.GetLogPrinter(); }

private:
    DataMgr::CDataManagerCommon& dataManager_;
};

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
    elevation.Register(kPreviewEditor, kSilentPolicy);
    elevation.Register(kJobArranger, kSilentPolicy);
}

bool SavesUserRecordAtInstallation(DWORD capsCommon2) { return (capsCommon2 & kUserRecordBits) == kUserRecordBits; }

void SaveInstallationUserRecord(DataMgr::CDataManagerCommon& dataManager)
{
    CEventUserDataHost host(dataManager);
    DataMgr::CStoredUserData(host).SaveUserAuthData(DataMgr::kSaveAtInstallation);
}

} // namespace DDI
