// The light path manager: the common path ids of the driver INI file, for the
// places where no data manager exists (printer and driver events, document
// start, install-time set-up).
#pragma once

#include "services/FilePath.h"

#include <memory>

namespace FileUtil {

class CLightFilePathManager : public IFilePath {
public:
    CLightFilePathManager() = default;

    // The driver name is not used. 1 when the manager is usable.
    int Initialize(LPCWSTR driverName, LPCWSTR iniPath);

    int GetPath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override;
    int GetFolder(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override;
    int GetIniString(FilePathId id, LPWSTR buffer, DWORD capacity) override;
    int GetDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity) override;
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 0; }
    int IsLocationMode2() override { return 0; }

private:
    int ComposeInDataFolder(LPCWSTR value, LPCWSTR middle, LPCWSTR subFolder, LPWSTR buffer, DWORD capacity);

    std::unique_ptr<WCHAR[]> iniPath_;
    std::unique_ptr<WCHAR[]> iniFolder_;
    DWORD initialized_ = 0;
    std::unique_ptr<WCHAR[]> dataFolder_;
};

// Shared by every path manager: the INI value of an id's section and key with
// the missing-value rule, the data folder, and a path's folder.
int ReadIniValue(LPCWSTR iniPath, const PathTableEntry& entry, LPWSTR buffer, DWORD capacity);
int MakeDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity);
int FolderOfPath(LPWSTR buffer, DWORD capacity, LPCWSTR subFolder);
// True when a path has a ".." component: joined to a folder, it could leave it.
bool HasParentComponent(LPCWSTR path);
// True when a name meant to go below a folder could leave it: a ".."
// component or a drive of its own.
bool ClimbsOut(LPCWSTR part);

} // namespace FileUtil
