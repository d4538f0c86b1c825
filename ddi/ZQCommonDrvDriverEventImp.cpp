/*
 * Both events take the driver's name and data file from a level 3 structure and build a path
 * manager from them, which then locates the settings store's library. Initialize discards the
 * compiled models, probes the store's data file and fails when the paths or the store cannot be
 * had. Delete needs only the path manager: a later step that cannot work is skipped and the answer
 * stays TRUE. The store is opened before the shortcuts go, because they and the driver's keys are
 * both removed through it.
 */
#include "ddi/ZQCommonDrvDriverEventImp.h"

#include <memory>
#include <string>
#include <string_view>

#include "datamgr/DataManagerHelpers.h"
#include "ddi/DdiTrace.h"
#include "platform/FileApi.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "services/RegSilentElevationCommon.h"
#include "services/ZQMLManager.h"
#include "services/ZQRegCtrl.h"

namespace DDI {

namespace {

constexpr DWORD kDriverInfoLevel = 3;
constexpr DWORD kStoreLibraryChars = 384;
constexpr DWORD kPathChars = MAX_PATH;
constexpr REGSAM kProbeAccess = 0x20006;
constexpr WCHAR kConvBinFolder[] = u"\\ConvBinData";
constexpr WCHAR kDriversKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
constexpr WCHAR kVendorKey[] = u"SOFTWARE\\ORVIX";
constexpr FileUtil::FilePathId kCompiledModelFile = 18;
// The companion programs whose elevation entries go with the driver.
constexpr int kElevatedPrograms[] = {1, 3};
// The driver's configuration copies in its data folder, in the order removed.
constexpr FileUtil::FilePathId kSharedFiles[] = {55, 56, 100, 54, 3, 42};

// The quiet deletion of the services without their no-recursion flag: a
// compiled-model folder holds the models of every queue in folders of their own.
constexpr FILEOP_FLAGS kQuietTreeDeleteFlags = FOF_NOERRORUI | FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION | FOF_SILENT;

// The cast checks nothing, so call this only once the level is known to be 3 and the pointer is
// not null.
const DRIVER_INFO_3W& DriverInfo(LPBYTE driverInfo) { return *reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo); }

// Deletes a folder with everything in it; what cannot go now goes at the next
// restart.
void DeleteFolderTree(const std::u16string& folder)
{
    // pFrom is a list of paths closed by an empty one. The added null and the one c_str supplies
    // end the list; with a single null the shell would read past the string.
    std::u16string list(folder);
    list.push_back(u'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = kQuietTreeDeleteFlags;
    if (SHFileOperationW(&operation) != 0)
        MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The compiled models are rebuilt from the installed configuration on first use.
void DeleteCompiledModels(LPCWSTR driverName)
{
    WCHAR folder[kPathChars] = {};
    // A path that does not fit makes StringCchCatW fail, so a cut-off name is never handed to the
    // deletion.
    if (!FileUtil::MakeDataFolder(driverName, folder, kPathChars) ||
        FAILED(StringCchCatW(folder, kPathChars, kConvBinFolder)))
        return;
    DeleteFolderTree(folder);
}

std::unique_ptr<AUDF::CAUDFController> StoreOf(FileUtil::CLightFilePathManager& paths)
{
    // A missing library path gives a null store, and the caller decides what that means:
    // Initialize fails, Delete carries on without it.
    WCHAR library[kStoreLibraryChars] = {};
    if (!paths.GetPath(FilePathIds::SettingsStoreLibrary, library, kStoreLibraryChars, nullptr))
        return nullptr;
    return DataMgr::NewAUDFController(library);
}

void RemoveElevationEntries(LPCWSTR driverName, FileUtil::CLightFilePathManager& paths)
{
    CommuUtil::CRegSilentElevationCommon elevation;
    // Only an answer of exactly 1 counts as ready; with any other the entries are left as they
    // are.
    if (elevation.Initialize(driverName, &paths, nullptr) != 1)
        return;
    for (int program : kElevatedPrograms)
        elevation.Unregister(program);
}

void RemoveShortcuts(const DRIVER_INFO_3W& info, AUDF::CAUDFController* store)
{
    const auto language = DataMgr::CreateMLManagerFor(info.pName, info.pDataFile);
    if (!language)
        return;
    // Without a store the shortcuts are not removed, but CleanUp still runs.
    if (store)
        language->RemoveShortcuts(store);
    language->CleanUp();
}

void DeleteCompiledModelFolder(FileUtil::CLightFilePathManager& paths)
{
    WCHAR path[kPathChars] = {};
    if (!paths.GetPath(kCompiledModelFile, path, kPathChars, nullptr))
        return;
    std::u16string folder(path);
    // The folder is the path up to its last backslash: "C:\data\models\a.bin" gives
    // "C:\data\models". A path without a backslash, or with its only one at the start, yields no
    // folder name and nothing is deleted.
    const std::size_t slash = folder.find_last_of(u'\\');
    if (slash == std::u16string::npos)
        return;
    folder.resize(slash);
    if (folder.empty())
        return;
    DeleteFolderTree(folder);
}

void DeleteSharedFiles(FileUtil::CLightFilePathManager& paths)
{
    for (FileUtil::FilePathId id : kSharedFiles) {
        WCHAR path[kPathChars] = {};
        // A path that cannot be made skips that one file; the loop goes on with the next.
        if (paths.GetPath(id, path, kPathChars, nullptr))
            DeleteFileW(path);
    }
}

void DeleteDriverKeys(LPCWSTR driverName, AUDF::CAUDFController& store)
{
    // A name such as "A\B" fails this test, so neither tree is deleted, but the shared keys below
    // are still tried.
    if (IsOwnDriverKeyName(driverName)) {
        const std::u16string own = std::u16string(kAUDFPrinterRoot) + driverName;
        store.DeleteKeyTree(HKEY_LOCAL_MACHINE, own.c_str());
        CZQRegCtrl().DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, own.c_str());
    }
    // The shared keys go with the last driver that has entries below them.
    for (LPCWSTR shared : {kDriversKey, kVendorKey}) {
        // The order is child before parent: the vendor key can become empty only after the printer
        // key below it has gone. The store and the registry are handled separately, each by its
        // own call.
        store.DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, shared);
        CZQRegCtrl().DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, shared);
    }
}

} // namespace

bool IsOwnDriverKeyName(LPCWSTR driverName)
{
    if (!driverName || !*driverName)
        return false;
    // Either kind of slash at any position refuses the name: "Model 5" passes, "A/B" does not.
    return std::u16string_view(driverName).find_first_of(u"\\/") == std::u16string_view::npos;
}

BOOL CZQCommonDrvDriverEventImp::Initialize(DWORD level, LPBYTE driverInfo)
{
    TraceMethod("DDI::CZQCommonDrvDriverEventImp::Initialize");
    if (!driverInfo)
        return FALSE;
    // Any level other than 3, a higher one included, reports success without work.
    if (level != kDriverInfoLevel)
        return TRUE;
    const DRIVER_INFO_3W& info = DriverInfo(driverInfo);
    // Comes before the steps that can fail, so the old models are dealt with even when the paths
    // or the store are missing.
    DeleteCompiledModels(info.pName);
    const auto paths = DataMgr::NewLightFilePathManager(info.pName, info.pDataFile);
    if (!paths)
        return FALSE;
    const auto store = StoreOf(*paths);
    if (!store)
        return FALSE;
    // Probing with write access creates the data file when it is missing.
    DWORD size = 0;
    store->ProbeDataFile(kProbeAccess, nullptr, &size);
    if (const auto language = DataMgr::CreateMLManagerFor(info.pName, info.pDataFile))
        language->CleanUp();
    return TRUE;
}

BOOL CZQCommonDrvDriverEventImp::Delete(DWORD level, LPBYTE driverInfo, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvDriverEventImp::Delete");
    if (!driverInfo)
        return FALSE;
    if (level != kDriverInfoLevel)
        return TRUE;
    const DRIVER_INFO_3W& info = DriverInfo(driverInfo);
    const auto paths = DataMgr::NewLightFilePathManager(info.pName, info.pDataFile);
    if (!paths)
        return FALSE;
    RemoveElevationEntries(info.pName, *paths);
    // The store may be null from here on. The shortcuts and keys held in it are then left, while
    // the files are still removed.
    const auto store = StoreOf(*paths);
    RemoveShortcuts(info, store.get());
    DeleteCompiledModelFolder(*paths);
    DeleteSharedFiles(*paths);
    // The keys go last, after RemoveShortcuts has used the same store.
    if (store)
        DeleteDriverKeys(info.pName, *store);
    return TRUE;
}

} // namespace DDI
