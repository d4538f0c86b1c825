// What the printer events know of a queue's files and keys: the per-queue
// folder named by the queue's GUID, the backup of its administrator data
// kept between its removal and a new queue of the same name, and the keys of
// the driver's settings store that belong to one queue.
#pragma once

#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

class IFilePath;
class IAUDFCtrl;

namespace FileUtil {
class CLightFilePathManager;
}

namespace DDI {

inline constexpr WCHAR kAdminDataValue[] = u"ZQAdminUCFData";
inline constexpr WCHAR kStorePrinterRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
inline constexpr DWORD kQueuePathChars = 384;

// The spooler records of a printer and the light path manager of its driver,
// for the events that run without a data manager.
class CQueueRecords {
public:
    // False when a record or the path manager is missing.
    bool Load(HANDLE printer);
    const PRINTER_INFO_2W* Printer() const { return reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo_.get()); }
    const DRIVER_INFO_2W* Driver() const { return reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo_.get()); }
    FileUtil::CLightFilePathManager* Paths() const { return paths_.get(); }
    // The driver's data folder, without a trailing backslash; empty when it
    // cannot be made.
    std::u16string DataFolder() const;

private:
    std::unique_ptr<BYTE[]> printerInfo_;
    std::unique_ptr<BYTE[]> driverInfo_;
    std::unique_ptr<FileUtil::CLightFilePathManager> paths_;
};

// A name that may stand as one key or one folder below another: not empty,
// no path separator, not "." or "..".
bool IsSingleName(const std::u16string& name);

// The backup file of a printer's administrator data below the data folder:
// the printer name with backslashes and slashes turned into commas and
// ".UCB"; empty when that name is empty, "." or "..".
std::u16string AdminBackupPath(const std::u16string& dataFolder, LPCWSTR printerName);

// Deletes a store key tree below "SOFTWARE\ORVIX\PRINTER\": only for a
// driver name and a key name that are single names, so that the driver's
// shared key is never the one deleted.
void DeleteQueueStoreKey(IAUDFCtrl& store, LPCWSTR driverName, const std::u16string& keyName);

// Deletes a folder with everything in it, without any user interface.
void DeleteFolderTree(const std::u16string& folder);

// Opens an existing file and deletes it (with truncation first); false when
// it does not open.
bool TruncateAndDelete(LPCWSTR path);

} // namespace DDI
