/*
 * Finds and removes the files and settings keys that belong to one print queue. CQueueRecords
 * loads the spooler's printer and driver records and builds a path manager from the driver record,
 * so Load must succeed before its paths are used. The free functions derive names below the
 * driver's data folder or settings key and delete files, folder trees and key trees there.
 */
#include "ddi/QueueRecords.h"

#include <vector>

#include "datamgr/DataManagerHelpers.h"
#include "platform/FileApi.h"
#include "services/AUDFCtrl.h"
#include "services/File.h"
#include "services/LightFilePathManager.h"
#include "services/ZQDirCtrl.h"
#include "services/ZQFileCtrl.h"

namespace DDI {

namespace {

constexpr WCHAR kBackupFolder[] = u"\\BackUpAdminData\\";
constexpr WCHAR kBackupExtension[] = u".UCB";

} // namespace

bool CQueueRecords::Load(HANDLE printer)
{
    BYTE* printerInfo = nullptr;
    BYTE* driverInfo = nullptr;
    if (FAILED(DataMgr::GetPrinterInfo2(printer, &printerInfo)))
        return false;
    // Each buffer is owned as soon as it arrives, so a failure in a later step does not leak it.
    // The printer record can therefore be present while the driver record or paths are not.
    printerInfo_.reset(printerInfo);
    if (FAILED(DataMgr::GetDriverInfo2(printer, &driverInfo)))
        return false;
    driverInfo_.reset(driverInfo);
    paths_ = DataMgr::NewLightFilePathManager(Driver()->pName, Driver()->pDataFile);
    return paths_ != nullptr;
}

std::u16string CQueueRecords::DataFolder() const
{
    WCHAR folder[kQueuePathChars] = {};
    if (paths_ == nullptr || Driver() == nullptr || Driver()->pName == nullptr ||
        !paths_->GetDataFolder(Driver()->pName, folder, kQueuePathChars))
        return {};
    std::u16string text(folder);
    // Callers append a backslash and a name themselves; stripping all trailing ones turns
    // "D:\Data\\" into "D:\Data" and avoids doubled separators.
    while (!text.empty() && text.back() == u'\\')
        text.pop_back();
    return text;
}

bool IsSingleName(const std::u16string& name)
{
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/") == std::u16string::npos;
}

std::u16string AdminBackupPath(const std::u16string& dataFolder, LPCWSTR printerName)
{
    if (dataFolder.empty() || printerName == nullptr)
        return {};
    std::u16string name(printerName);
    // With its separators replaced the name cannot lead out of the backup folder, and a server
    // name stays readable: "\\srv\Lab" becomes ",,srv,Lab.UCB". Writer and reader of a backup must
    // both use this function to meet at the same file.
    for (char16_t& c : name) {
        if (c == u'\\' || c == u'/')
            c = u',';
    }
    if (name.empty() || name == u"." || name == u"..")
        return {};
    return dataFolder + kBackupFolder + name + kBackupExtension;
}

void DeleteQueueStoreKey(IAUDFCtrl& store, LPCWSTR driverName, const std::u16string& keyName)
{
    // The null test comes first because a string cannot be built from a null pointer.
    if (driverName == nullptr || !IsSingleName(driverName) || !IsSingleName(keyName))
        return;
    const std::u16string key = std::u16string(kStorePrinterRoot) + driverName + u"\\" + keyName;
    store.DeleteKeyTree(HKEY_LOCAL_MACHINE, key.c_str());
}

void DeleteFolderTree(const std::u16string& folder)
{
    CZQDirCtrl directories;
    WIN32_FIND_DATAW entry{};
    const std::u16string pattern = folder + u"\\*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        // The names are collected and the search is closed before anything is deleted, so that the
        // listing does not change underway and no open search handle keeps the folder in use.
        std::vector<std::u16string> entries;
        do {
            const std::u16string name(entry.cFileName);
            if (name != u"." && name != u"..")
                entries.push_back(name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        for (const std::u16string& name : entries) {
            const std::u16string path = folder + u"\\" + name;
            if (zq::IsExistingFolder(path.c_str()))
                DeleteFolderTree(path);
            else
                directories.DeletePathNoUI(path.c_str());
        }
    }
    // Comes last because the contents have to be gone first. It also runs when the listing could
    // not be opened.
    directories.DeletePathNoUI(folder.c_str());
}

bool TruncateAndDelete(LPCWSTR path)
{
    CZQFileCtrl file;
    // Opening with truncation empties the file at once, so its contents are gone even if the
    // delete that follows fails.
    if (path == nullptr || path[0] == u'\0' || !file.Open(path, FileOpenFlags::Truncate))
        return false;
    return file.Delete();
}

} // namespace DDI
