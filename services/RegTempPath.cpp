/*
 * Records folder paths in the settings store under a driver's name. The updates come in two forms,
 * one that asks the printer for its driver name and one that takes it from a data manager; both
 * lead to a shared ForDriver method. The temporary folders are kept per user and rewritten when
 * they differ, while the files path is written only when it is absent. IsWritableFolder and
 * IsSafeStoredFolder are the two folder tests: the first creates a file, the second judges the
 * text and then looks for the folder.
 */
#include "services/RegTempPath.h"

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/DataManagerAccess.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "services/PrinterDataHelpers.h"

#include <memory>
#include <string_view>
#include <vector>

namespace CommuUtil {
namespace {

constexpr DWORD kSpoolDirectoryBytes = 520;
constexpr WCHAR kTempFilePathUser[] = u"TempFilePathUser";
constexpr WCHAR kTempFilePath[] = u"TempFilePath";
constexpr WCHAR kFilesPath[] = u"ZQFilesPath";

// The driver name of the printer's PRINTER_INFO_2, or empty.
std::u16string DriverNameOf(HANDLE printer)
{
    // The driver name points into this buffer, so it is returned as a string of its own before the
    // buffer is freed.
    const std::unique_ptr<BYTE[]> buffer(GetPrinterInfoAlloc(printer, 2));
    if (!buffer)
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    return info->pDriverName != nullptr ? std::u16string(info->pDriverName) : std::u16string();
}

} // namespace

bool IsWritableFolder(LPCWSTR folder)
{
    WCHAR path[MAX_PATH] = {};
    if (folder == nullptr || FAILED(StringCchCopyW(path, MAX_PATH, folder)))
        return false;
    // A bare "D:" would mean the current directory of that drive; the backslash turns it into the
    // root.
    if (zq::WideLength(path) == 2 && path[1] == u':' && FAILED(StringCchCatW(path, MAX_PATH, u"\\")))
        return false;
    WCHAR file[MAX_PATH] = {};
    // With 0 as its number GetTempFileNameW creates the file it names, and that is the real write
    // test. The file therefore has to be deleted afterwards.
    if (GetTempFileNameW(path, u"", 0, file) == 0)
        return false;
    DeleteFileW(file);
    return true;
}

bool CRegTempPath::IsSafeStoredFolder(LPCWSTR folder)
{
    if (folder == nullptr)
        return false;
    const std::u16string_view text(folder);
    const bool letter = !text.empty() && ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
    // A network path such as "\\server\share" fails here, as it does not start with a drive
    // letter.
    if (!letter || text.size() < 2 || text[1] != u':')
        return false;
    // A bare drive names its root, as the folder test reads it.
    if (text.size() == 2)
        return zq::IsExistingFolder((std::u16string(text) + u"\\").c_str());
    // The third character separates "C:\Temp", which is absolute, from "C:Temp", which depends on
    // the current directory of the drive.
    if (text[2] != u'\\' || FileUtil::HasParentComponent(folder))
        return false;
    return zq::IsExistingFolder(folder);
}

void CRegTempPath::StoreIfChanged(IAUDFCtrl* store, LPCWSTR driverName, LPCWSTR userName, LPCWSTR valueName,
                                  LPCWSTR folder)
{
    WCHAR stored[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const bool read = store->QueryStringValue(kAUDFPrinterRoot, driverName, userName, valueName, stored, &length) !=
                      FALSE;
    // The bounded length comes first: it proves that stored has a terminator before the view
    // searches for one. The comparison is exact, so a folder that differs only in case is written
    // again.
    if (read && zq::WideLengthBounded(stored, MAX_PATH) < MAX_PATH &&
        std::u16string_view(stored) == std::u16string_view(folder))
        return;
    // The length is in characters and counts the terminator: "C:\T" gives 5.
    store->SetStringValue(kAUDFPrinterRoot, driverName, userName, valueName, folder,
                          static_cast<DWORD>(zq::WideLength(folder) + 1));
}

int CRegTempPath::UpdateForDriver(HANDLE printer, LPCWSTR driverName, IAUDFCtrl* store)
{
    WCHAR tempFolder[MAX_PATH] = {};
    WCHAR userName[MAX_PATH] = {};
    const DWORD tempLength = GetTempPathW(MAX_PATH, tempFolder);
    // When the buffer is too small GetTempPathW returns the size it needs, so a result of MAX_PATH
    // or more is not a path. Both stored values are then left alone.
    if (tempLength != 0 && tempLength < MAX_PATH) {
        DWORD userLength = MAX_PATH;
        GetUserNameW(userName, &userLength);
        StoreIfChanged(store, driverName, userName, kTempFilePathUser, tempFolder);

        // The buffer has 261 characters, but the call below is offered only 520 bytes, which is
        // 260. The last one stays zero, so the text is terminated even if the printer data is not.
        std::vector<WCHAR> spool(kSpoolDirectoryBytes / sizeof(WCHAR) + 1, u'\0');
        DWORD type = 0;
        DWORD needed = 0;
        // The conditions run in this order so that the write test sees only a folder that was read
        // and is not empty.
        const bool haveSpool = GetPrinterDataW(printer, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), &type,
                                               reinterpret_cast<LPBYTE>(spool.data()), kSpoolDirectoryBytes,
                                               &needed) == ERROR_SUCCESS &&
                               spool[0] != u'\0' && IsWritableFolder(spool.data());
        // Without a usable spool folder, TempFilePath gets the same folder as TempFilePathUser.
        StoreIfChanged(store, driverName, userName, kTempFilePath, haveSpool ? spool.data() : tempFolder);
    }
    // This runs, and the result is 1, even when no temporary path was found.
    store->CleanVirtualStore();
    return 1;
}

int CRegTempPath::UpdateWithController(HANDLE printer, IAUDFCtrl* store)
{
    if (printer == nullptr || store == nullptr)
        return 0;
    const std::u16string driver = DriverNameOf(printer);
    // Values are filed under the driver name, so without one nothing can be stored; the clean-up
    // still takes place.
    if (driver.empty()) {
        store->CleanVirtualStore();
        return 0;
    }
    return UpdateForDriver(printer, driver.c_str(), store);
}

int CRegTempPath::Update(HANDLE printer, DataMgr::IDataManagerAccess* dataManager)
{
    if (printer == nullptr || dataManager == nullptr)
        return 0;
    // info, store and, further down, paths are borrowed from the data manager and are not released
    // here.
    const PRINTER_INFO_2W* info = dataManager->GetPrinterInfo2();
    IAUDFCtrl* store = dataManager->GetAUDFController();
    if (info == nullptr || store == nullptr)
        return 0;
    if (info->pDriverName == nullptr || info->pDriverName[0] == u'\0') {
        store->CleanVirtualStore();
        return 0;
    }
    return UpdateForDriver(printer, info->pDriverName, store);
}

int CRegTempPath::UpdateFilesPathForDriver(LPCWSTR driverName, IAUDFCtrl* store, IFilePath* paths)
{
    WCHAR stored[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    // No user name is passed, so this value belongs to the driver as a whole, unlike the two
    // temporary folders.
    const bool present = store->QueryStringValue(kAUDFPrinterRoot, driverName, nullptr, kFilesPath, stored, &length) !=
                         FALSE;
    WCHAR dataFolder[MAX_PATH] = {};
    // The data folder is looked up even when a value is stored, because the result reports this
    // lookup. A stored value is kept even if it differs.
    if (!paths->GetDataFolder(driverName, dataFolder, MAX_PATH))
        return 0;
    if (!present)
        store->SetStringValue(kAUDFPrinterRoot, driverName, nullptr, kFilesPath, dataFolder,
                              static_cast<DWORD>(zq::WideLength(dataFolder) + 1));
    return 1;
}

int CRegTempPath::UpdateFilesPath(HANDLE printer, IAUDFCtrl* store, IFilePath* paths)
{
    if (printer == nullptr || store == nullptr || paths == nullptr)
        return 0;
    const std::u16string driver = DriverNameOf(printer);
    if (driver.empty())
        return 0;
    return UpdateFilesPathForDriver(driver.c_str(), store, paths);
}

int CRegTempPath::UpdateFilesPath(HANDLE printer, DataMgr::IDataManagerAccess* dataManager)
{
    if (printer == nullptr || dataManager == nullptr)
        return 0;
    const PRINTER_INFO_2W* info = dataManager->GetPrinterInfo2();
    IAUDFCtrl* store = dataManager->GetAUDFController();
    IFilePath* paths = dataManager->GetFilePathManager();
    if (info == nullptr || store == nullptr || paths == nullptr || info->pDriverName == nullptr ||
        info->pDriverName[0] == u'\0')
        return 0;
    return UpdateFilesPathForDriver(info->pDriverName, store, paths);
}

} // namespace CommuUtil
