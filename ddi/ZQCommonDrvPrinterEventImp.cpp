/*
 * Carries out the spooler's printer events for a queue or a connection. The two deletion events
 * share RemoveQueue, which opens the printer itself and loads its records. AddConnection and
 * CacheRefresh instead need SetContext first, and each initialises the given data manager with a
 * conversion mode of its own before using it. The queue's GUID ties the steps together: it names
 * the store key and folders to delete and selects the queue's configuration paths. The remaining
 * events do no work and return a fixed answer.
 */
#include "ddi/ZQCommonDrvPrinterEventImp.h"

#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/StoredUserData.h"
#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/PrinterEventSteps.h"
#include "ddi/QueueRecords.h"
#include "platform/FileApi.h"
#include "services/AUDFController.h"
#include "services/ClientSidePrinter.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "services/PrinterDataHelpers.h"
#include "services/QueueGuid.h"
#include "services/RegTempPath.h"
#include "services/ZQDirCtrl.h"
#include "services/ZQFileCtrl.h"
#include "services/ZQMLManager.h"

namespace DDI {

namespace {

constexpr DWORD kConnectionAccess = 0x00020002;
constexpr FileUtil::FilePathId kLineConfigId = 1;
constexpr FileUtil::FilePathId kCompiledModelId = 18;
constexpr FileUtil::FilePathId kDriverConfigId = 23;
constexpr int kConvertCacheRefresh = 0;
constexpr WCHAR kConvBinFolder[] = u"\\ConvBinData\\";
constexpr BOOL kMapResolved = 0;
constexpr BOOL kMapRaw = 1;

// The store keys named by the printer: its name mapped with and without the
// cluster resolution (the raw name when a mapping gives nothing).
void DeletePrinterStoreKeys(IAUDFCtrl& store, LPCWSTR driverName, LPCWSTR printerName)
{
    for (BOOL mode : {kMapResolved, kMapRaw}) {
        std::unique_ptr<WCHAR[]> mapped = store.MapKeyName(printerName, mode);
        // A null or empty mapping falls back to the raw name. When neither mode gives a name,
        // DeleteQueueStoreKey is simply called twice with the same key.
        const std::u16string key = mapped != nullptr && mapped[0] != u'\0' ? std::u16string(mapped.get())
                                                                           : std::u16string(printerName);
        DeleteQueueStoreKey(store, driverName, key);
    }
}

// Saves the administrator data of a queue that goes, for a new queue of the
// same name.
void BackUpAdminData(HANDLE printer, const CQueueRecords& records, LPCWSTR printerName)
{
    DWORD size = 0;
    // Called without a buffer to learn the length: a stored value answers ERROR_MORE_DATA with its
    // size. Any other answer, as for a missing value, means there is nothing to back up.
    if (GetPrinterDataFixed(printer, kAdminDataValue, nullptr, 0, &size) != ERROR_MORE_DATA || size == 0)
        return;
    std::vector<BYTE> data(size);
    DWORD read = 0;
    if (GetPrinterDataFixed(printer, kAdminDataValue, data.data(), size, &read) != ERROR_SUCCESS)
        return;
    const std::u16string path = AdminBackupPath(records.DataFolder(), printerName);
    if (path.empty() || !CZQDirCtrl().CreateDirectoryTree(path.c_str(), nullptr))
        return;
    CZQFileCtrl file;
    // An earlier backup at the same path is replaced, so the file holds the data of the queue
    // deleted last.
    if (file.Open(path.c_str(), FileOpenFlags::Write | FileOpenFlags::CreateAlways))
        file.Write(data.data(), size);
}

// The queue's store key and its two folders; nothing without a GUID in
// registry form, so that the driver's shared folder and key stay.
void DeleteQueueIdentity(HANDLE printer, const CQueueRecords& records, IAUDFCtrl* store)
{
    WCHAR guid[kQueueGuidCapacity] = {};
    if (!ReadQueueGuid(printer, guid, kQueueGuidCapacity))
        return;
    if (store != nullptr)
        DeleteQueueStoreKey(*store, records.Driver()->pName, guid);
    const std::u16string dataFolder = records.DataFolder();
    // With an empty data folder the paths below would start with a backslash and point at the root
    // of the current drive.
    if (dataFolder.empty())
        return;
    // For a data folder "D:\data" and a GUID "{G}" the two folders are "D:\data\{G}" and
    // "D:\data\ConvBinData\{G}".
    DeleteFolderTree(dataFolder + u"\\" + guid);
    DeleteFolderTree(dataFolder + kConvBinFolder + guid);
}

// The connection's configuration follows its server again: the cached
// configuration and compiled model go unless a stored difference stands.
void DropCachedConfiguration(HANDLE printer, IFilePath& paths)
{
    WCHAR guid[kQueueGuidCapacity] = {};
    // Unlike in DeleteQueueIdentity, a missing GUID does not end the work; the paths are then
    // asked for with a null queue name.
    const bool hasGuid = ReadQueueGuid(printer, guid, kQueueGuidCapacity);
    DWORD info = 0;
    DWORD read = 0;
    // A value that reads as nonzero keeps both cached files. One that is 0 or cannot be read
    // counts as no stored difference.
    if (GetPrinterDataFixed(printer, DataMgr::kCfgXInfoValue, &info, sizeof(info), &read) == ERROR_SUCCESS && info != 0)
        return;
    WCHAR path[kQueuePathChars] = {};
    // The compiled model is touched only after the configuration has gone; if that path or
    // deletion fails, the model stays with its configuration.
    if (!paths.GetPath(kDriverConfigId, path, kQueuePathChars, hasGuid ? guid : nullptr) || !TruncateAndDelete(path))
        return;
    if (paths.GetPath(kCompiledModelId, path, kQueuePathChars, hasGuid ? guid : nullptr))
        TruncateAndDelete(path);
}

} // namespace

// Both are kept as given, with no duplicate of the handle, so they must stay valid for as long as
// AddConnection and CacheRefresh may run.
int CZQCommonDrvPrinterEventImp::SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer)
{
    dataManager_ = dataManager;
    printer_ = printer;
    return 1;
}

BOOL CZQCommonDrvPrinterEventImp::Initialize(LPWSTR, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::Initialize");
    // Answers FALSE whatever the arguments, unlike the other events without work, which answer
    // TRUE.
    return FALSE;
}

// The common path of Delete and DeleteConnection. The printer stays open to the end, because the
// administrator data and the GUID are read through its handle along the way. The printer-named
// store keys go first, then the backup is made, then the GUID's key and folders go.
BOOL CZQCommonDrvPrinterEventImp::RemoveQueue(LPWSTR printerName, DWORD access, bool localQueue)
{
    if (printerName == nullptr)
        return FALSE;
    ScopedPrinter printer = OpenPrinterFor(printerName, access);
    // A printer that cannot be opened counts as done, so the event succeeds. One that opens but
    // whose records do not load is a failure.
    if (!printer)
        return TRUE;
    CQueueRecords records;
    if (!records.Load(printer.get()))
        return FALSE;
    // For a connection the server test is not run, as localQueue alone already rules out the
    // backup. Only a local queue that is no client of another server has its administrator data
    // saved.
    const bool client = localQueue && IsClientOfOtherServer(records.Printer());
    DataMgr::DeletePerUserPrinterKey(printer.get(), records.Printer());
    std::unique_ptr<AUDF::CAUDFController> store;
    WCHAR library[kQueuePathChars] = {};
    // Without a library path the store stays null: its keys are left, but the backup and the
    // folders are still handled.
    if (records.Paths()->GetPath(FilePathIds::SettingsStoreLibrary, library, kQueuePathChars, nullptr))
        store = DataMgr::NewAUDFController(library);
    if (store != nullptr)
        DeletePrinterStoreKeys(*store, records.Driver()->pName, printerName);
    if (localQueue && !client)
        BackUpAdminData(printer.get(), records, printerName);
    DeleteQueueIdentity(printer.get(), records, store.get());
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::Delete(LPWSTR printerName, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::Delete");
    // The final true marks the queue as local, which makes the administrator backup possible.
    return RemoveQueue(printerName, PRINTER_ALL_ACCESS, true);
}

BOOL CZQCommonDrvPrinterEventImp::DeleteConnection(LPWSTR printerName, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::DeleteConnection");
    // Asks for kConnectionAccess instead of full access, and the false leaves out the
    // administrator backup.
    return RemoveQueue(printerName, kConnectionAccess, false);
}

BOOL CZQCommonDrvPrinterEventImp::AddConnection(LPWSTR printerName, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::AddConnection");
    if (printerName == nullptr || dataManager_ == nullptr || printer_ == nullptr)
        return FALSE;
    // Has to succeed first, since the paths, languages and printer information used below all come
    // from this data manager.
    if (!InitializeEventDataManager(*dataManager_, printer_, kConvertForInstallation))
        return FALSE;
    IFilePath* paths = dataManager_->GetFilePathManager();
    // The path manager and the printer information are used further down without another test, so
    // a missing one must end the event here.
    if (dataManager_->GetAUDFController() == nullptr || paths == nullptr || dataManager_->GetPrinterInfo2() == nullptr)
        return FALSE;
    const bool remote = IsRemoteConnectionName(printerName);
    if (ZQLMW::CZQMLManager* languages = dataManager_->GetMLManager())
        languages->ApplyRegion(remote ? TRUE : FALSE);
    WCHAR guid[kQueueGuidCapacity] = {};
    const bool hasGuid = ReadQueueGuid(printer_, guid, kQueueGuidCapacity);
    WCHAR config[kQueuePathChars] = {};
    // A path that cannot be made skips only this step. The call is given kCfgXInfoValue, the same
    // value name that DropCachedConfiguration later tests before it deletes the cached files.
    if (paths->GetPath(kLineConfigId, config, kQueuePathChars, hasGuid ? guid : nullptr))
        dataManager_->StoreCfgXDiff(DataMgr::kCfgXDataValue, DataMgr::kCfgXInfoValue, config);
    // Without a log printer the capabilities count as 0 and the event goes on.
    const DWORD caps = dataManager_->GetLogPrinter() != nullptr ? dataManager_->GetLogPrinter()->PrinterCapsCommon2()
                                                                : 0;
    CommuUtil::CRegTempPath().UpdateFilesPath(printer_, dataManager_);
    RegisterCompanionPrograms(dataManager_->GetPrinterInfo2()->pDriverName, paths, printer_);
    // A remote connection never gets this record; for any other name the capability bits decide.
    if (!remote && SavesUserRecordAtInstallation(caps))
        SaveInstallationUserRecord(*dataManager_);
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::CacheRefresh(LPWSTR printerName, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::CacheRefresh");
    if (printerName == nullptr || dataManager_ == nullptr || printer_ == nullptr)
        return FALSE;
    if (!InitializeEventDataManager(*dataManager_, printer_, kConvertCacheRefresh))
        return FALSE;
    IFilePath* paths = dataManager_->GetFilePathManager();
    if (paths == nullptr)
        return FALSE;
    // For a name that is not remote, nothing is dropped and the event still succeeds once the data
    // manager is initialised.
    if (IsRemoteConnectionName(printerName))
        DropCachedConfiguration(printer_, *paths);
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::AttributesChanged(LPWSTR, DWORD, LPARAM)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::AttributesChanged");
    // Success without work; the arguments are not read, and the same holds for the events below.
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::CacheDelete(LPWSTR, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::CacheDelete");
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::ConfigurationChange(LPWSTR, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::ConfigurationChange");
    return TRUE;
}

BOOL CZQCommonDrvPrinterEventImp::ConfigurationUpdate(LPWSTR, DWORD)
{
    TraceMethod("DDI::CZQCommonDrvPrinterEventImp::ConfigurationUpdate");
    return TRUE;
}

} // namespace DDI
