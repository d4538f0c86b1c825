/*
 * Merges a delta configuration into a printer's installed configuration and saves the result under
 * a new custom version. Initialize resolves the paths, finds which configuration file opens and
 * starts the configuration API. ApplyDeltaCfgX then compares the delta's version with the one
 * recorded in the target file, and MergeAndSave does the merge, the version step and the save. The
 * paths pass between these steps in member buffers that AllocateBuffers renews.
 */
#include "ddi/InstallCustomCommon.h"

#include <new>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/CfgXDataManager.h"
#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigCustomAPICommon.h"
#include "datamgr/DataManagerHelpers.h"
#include "platform/WideFormat.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/ZQFileCtrl.h"
#include "settings/CustomVersion.h"

namespace DDI {

namespace {

constexpr DWORD kPathChars = 384;
constexpr FileUtil::FilePathId kLineConfigId = 1;
constexpr FileUtil::FilePathId kFallbackConfigId = 21;
constexpr FileUtil::FilePathId kDeltaId = 42;
constexpr FileUtil::FilePathId kDataFolderConfigId = 54;
constexpr FileUtil::FilePathId kDriverDeltaId = 57;
constexpr DWORD kInstalledLoadFlags = 1;
constexpr int kInstalledLocation = 0;
constexpr LONG kOrdinaryMode = 0;
constexpr LONG kAdministratorMode = ZQ_CFGX_MODE_ADMINISTRATOR;
constexpr DWORD kDeltaDigits = 1000;
constexpr DWORD kLowDigits = 10000;
constexpr DWORD kUpperDigits = 10000000;
constexpr DWORD kMinimalDeltaBytes = 1;

// Opening never creates the file.
bool Opens(CZQFileCtrl& file, LPCWSTR path)
{
    return path[0] != u'\0' && file.Open(path, FileOpenFlags::Read | FileOpenFlags::OpenExisting);
}

bool ReadVersion(CZQFileCtrl& file, DWORD* version)
{
    return UICore::ReadCustomVersion(&file, UICore::kCustomVersionFormatXml, version) != 0;
}

// Cuts the file name off a path; false for a text without a backslash.
bool CutFileName(WCHAR* path)
{
    // The cut is made at the last backslash, which is dropped too: C:\a\b.xml becomes C:\a.
    WCHAR* last = nullptr;
    for (WCHAR* at = path; *at != u'\0'; ++at) {
        if (*at == u'\\')
            last = at;
    }
    if (last == nullptr)
        return false;
    *last = u'\0';
    return true;
}

} // namespace

CInstallCustomCommon::~CInstallCustomCommon() = default;

// Keeps the digits of the old version from the eighth up, puts the delta version in the three
// below them and sets the last four to 0. Old version 20051234 with delta 7 gives 2 * 1000 + 7 =
// 2007, then 20070000. A delta version of 0 counts as 1; one of 1000 or more would carry into the
// upper digits.
DWORD CInstallCustomCommon::NextCustomVersion(DWORD oldVersion, DWORD deltaVersion)
{
    const DWORD delta = deltaVersion == 0 ? 1 : deltaVersion;
    return ((oldVersion / kUpperDigits) * kDeltaDigits + delta) * kLowDigits;
}

// Reads back the three digits that NextCustomVersion wrote: 20070000 / 10000 is 2007, and the
// remainder by 1000 is 7.
DWORD CInstallCustomCommon::EmbeddedDeltaVersion(DWORD customVersion)
{
    return customVersion / kLowDigits % kDeltaDigits;
}

bool CInstallCustomCommon::AllocateBuffers()
{
    // Every buffer is freed before the first is allocated, so that a failure halfway leaves the
    // rest null instead of holding paths from an earlier call.
    for (std::unique_ptr<WCHAR[]>* buffer :
         {&deltaPath_, &configPath_, &fallbackPath_, &foundFolder_, &saveFolder_, &dataFile_})
        buffer->reset();
    for (std::unique_ptr<WCHAR[]>* buffer :
         {&deltaPath_, &configPath_, &fallbackPath_, &foundFolder_, &saveFolder_, &dataFile_}) {
        // The empty parentheses zero the buffer, so a path that nothing writes to reads as empty,
        // and Opens refuses it.
        buffer->reset(new (std::nothrow) WCHAR[kPathChars]());
        if (*buffer == nullptr)
            return false;
    }
    return true;
}

void CInstallCustomCommon::ResolvePaths()
{
    IFilePath* paths = dataManager_->GetFilePathManager();
    paths->GetPath(kDeltaId, deltaPath_.get(), kPathChars, nullptr);
    paths->GetPath(kLineConfigId, configPath_.get(), kPathChars, nullptr);
    paths->GetPath(kFallbackConfigId, fallbackPath_.get(), kPathChars, nullptr);
    // This is still a full file path; ChooseFoundFolder cuts it down to the folder and therefore
    // has to run afterwards.
    StringCchCopyW(saveFolder_.get(), kPathChars, configPath_.get());
}

// foundFirst_ records which file opened, and ChooseTarget goes by it later. The save folder comes
// from configPath_ even when only the fallback opens.
bool CInstallCustomCommon::ChooseFoundFolder()
{
    CZQFileCtrl probe;
    if (Opens(probe, configPath_.get())) {
        StringCchCopyW(foundFolder_.get(), kPathChars, configPath_.get());
        foundFirst_ = 1;
    } else if (Opens(probe, fallbackPath_.get())) {
        StringCchCopyW(foundFolder_.get(), kPathChars, fallbackPath_.get());
        foundFirst_ = 0;
    } else {
        return false;
    }
    probe.Close();
    return CutFileName(foundFolder_.get()) && CutFileName(saveFolder_.get());
}

int CInstallCustomCommon::Initialize(HANDLE printer, CFGXAPI::ICfgXDataManager* dataManager,
                                     CFGXAPI::CConfigCustomAPICommon* api)
{
    if (printer == nullptr || dataManager == nullptr || api == nullptr)
        return 0;
    if (!dataManager->Initialize(printer, nullptr, nullptr, kInstalledLoadFlags, kInstalledLocation))
        return 0;
    BYTE* driverInfo = nullptr;
    if (dataManager->GetFilePathManager() == nullptr || FAILED(DataMgr::GetDriverInfo2(printer, &driverInfo)))
        return 0;
    // The owner frees the driver information on every return below. The driver pointer only looks
    // into that memory, so the data file's path is copied out.
    const std::unique_ptr<BYTE[]> driverInfoOwner(driverInfo);
    if (!AllocateBuffers())
        return 0;
    dataManager_ = dataManager;
    ResolvePaths();
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo);
    if (driver->pDataFile != nullptr)
        StringCchCopyW(dataFile_.get(), kPathChars, driver->pDataFile);
    // dataManager_ is already set here, so a failure clears it again; printer_ and api_ are set
    // only once everything has succeeded, and ApplyDeltaCfgX checks all three.
    if (!ChooseFoundFolder() || api->Initialize(kOrdinaryMode) != ZQ_CFGX_OK) {
        dataManager_ = nullptr;
        return 0;
    }
    printer_ = printer;
    api_ = api;
    return 1;
}

// Gives the path of the file whose version the delta is compared with. It does not decide where
// the result goes: MergeAndSave passes saveFolder_ to Save in both cases.
bool CInstallCustomCommon::ChooseTarget(int usePerQueueFile, WCHAR* target)
{
    if (!usePerQueueFile) {
        StringCchCopyW(target, kPathChars, foundFirst_ ? configPath_.get() : fallbackPath_.get());
        return true;
    }
    // The documents are read again, now with the administrator's view.
    api_->Release();
    api_->Initialize(kAdministratorMode);
    IFilePath* paths = dataManager_->GetFilePathManager();
    return paths != nullptr && paths->GetPath(kDataFolderConfigId, target, kPathChars, nullptr);
}

int CInstallCustomCommon::ApplyDeltaCfgX(int onlyWhenNewer, int usePerQueueFile)
{
    if (printer_ == nullptr || dataManager_ == nullptr || api_ == nullptr || deltaPath_ == nullptr ||
        configPath_ == nullptr || fallbackPath_ == nullptr || !ready_)
        return 0;
    CZQFileCtrl delta;
    // Having no delta file counts as success, since there is nothing to apply; a target that does
    // not open is a failure.
    if (!Opens(delta, deltaPath_.get()))
        return 1;
    WCHAR target[kPathChars] = {};
    CZQFileCtrl targetFile;
    if (!ChooseTarget(usePerQueueFile, target) || !Opens(targetFile, target))
        return 0;
    DWORD deltaVersion = 0;
    DWORD targetVersion = 0;
    const bool deltaRead = ReadVersion(delta, &deltaVersion);
    const bool targetRead = ReadVersion(targetFile, &targetVersion);
    const DWORD embedded = targetRead ? EmbeddedDeltaVersion(targetVersion) : 0;
    // Both files are closed before the merge, which is given the delta by its path and not by this
    // handle.
    delta.Close();
    targetFile.Close();
    // The merge is skipped only when both versions could be read. With a target of 20070000, a
    // delta of version 7 or lower is taken as already merged, while version 8 goes on.
    if (onlyWhenNewer == 1 && deltaRead && targetRead && deltaVersion <= embedded)
        return 1;
    // A delta version that could not be read is passed as 0, which NextCustomVersion turns into 1.
    return MergeAndSave(deltaRead ? deltaVersion : 0);
}

int CInstallCustomCommon::MergeAndSave(DWORD deltaVersion)
{
    if (IFilePath* paths = dataManager_->GetFilePathManager()) {
        WCHAR driverDelta[kPathChars] = {};
        CZQFileCtrl file;
        // This delta goes in before the main one, and a file of one byte or none is passed over.
        if (paths->GetPath(kDriverDeltaId, driverDelta, kPathChars, nullptr) && Opens(file, driverDelta) &&
            file.GetSize() > kMinimalDeltaBytes) {
            file.Close();
            // What the driver folder's delta brings is best effort.
            api_->MergeDeltaCfgXFile(driverDelta);
        }
    }
    if (api_->MergeDeltaCfgXFile(deltaPath_.get()) != ZQ_CFGX_OK)
        return 0;
    CFGXAPI::CCfgXUstXDataHandler* documents = api_->GetDataHandler();
    DWORD oldVersion = 0;
    // An old version that cannot be read counts as 0, so the upper digits start from nothing:
    // delta 7 then gives 70000.
    if (documents == nullptr || !documents->GetCustomVersion(&oldVersion))
        oldVersion = 0;
    if (documents == nullptr || !documents->SetCustomVersion(NextCustomVersion(oldVersion, deltaVersion)))
        return 0;
    // The version is set before the save so that the saved documents carry it; applied_ is set
    // only once the save has succeeded.
    if (api_->Save(saveFolder_.get()) != ZQ_CFGX_OK)
        return 0;
    applied_ = 1;
    return 1;
}

} // namespace DDI
