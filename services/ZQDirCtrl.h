// Folder operations of the driver: creating a folder with its missing parents
// (also as the console user) and deleting files and empty folders without any
// user interface.
#pragma once

#include "platform/FileApi.h"
#include "platform/WinTypes.h"

class CZQDirCtrl {
public:
    CZQDirCtrl() = default;
    virtual ~CZQDirCtrl() = default;

    // Makes sure the folder part of the path exists (the last component is a
    // file name unless the path ends with a backslash). True when it exists
    // afterwards.
    bool CreateDirectoryTree(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
    // As CreateDirectoryTree, but the last folder is created while the thread
    // impersonates the user of the active console session.
    bool CreateDirectoryAsConsoleUser(LPCWSTR path);
    // Deletes a file or an empty folder; on failure the deletion is scheduled
    // for the next restart and the result is false.
    bool DeletePathNoUI(LPCWSTR path);
    // Deletes the folder when it holds nothing (or cannot be listed); false
    // when it holds anything.
    bool DeleteFolderIfEmpty(LPCWSTR folder);
};
