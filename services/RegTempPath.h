// Keeps the folders for temporary and spool files in the settings store, where
// the rendering back end and the DEVMODE API read them.
#pragma once

#include "platform/WinTypes.h"

class IAUDFCtrl;
class IFilePath;

namespace CommuUtil {

class CRegTempPath {
public:
    CRegTempPath() = default;
    virtual ~CRegTempPath() = default;

    // TempFilePathUser and TempFilePath of the printer's driver for the calling
    // user. 1 when done; 0 without printer, printer information or store.
    int UpdateWithController(HANDLE printer, IAUDFCtrl* store);
    // ZQFilesPath of the printer's driver: written once, when missing. 1 when
    // the data folder was determined.
    int UpdateFilesPath(HANDLE printer, IAUDFCtrl* store, IFilePath* paths);

    // A folder read back from the store is used only when it is an absolute
    // local path (or a bare drive, meaning its root) without ".." components
    // that names an existing folder.
    static bool IsSafeStoredFolder(LPCWSTR folder);

private:
    int UpdateForDriver(HANDLE printer, LPCWSTR driverName, IAUDFCtrl* store);
    static void StoreIfChanged(IAUDFCtrl* store, LPCWSTR driverName, LPCWSTR userName, LPCWSTR valueName,
                               LPCWSTR folder);
};

// True when a file can be created in the folder (the file is removed again).
bool IsWritableFolder(LPCWSTR folder);

} // namespace CommuUtil
