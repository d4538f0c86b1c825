// Path manager interface: numbered driver files (path ids) resolved through the
// driver INI file. Virtual slots are in the order callers rely on; every
// operation answers 1 for done and 0 for failed.
#pragma once

#include "platform/Bitness.h"
#include "platform/WinTypes.h"
#include "services/FilePathTable.h"

// The default text GetIniString reads with, by which a missing key is known.
inline constexpr WCHAR kIniMissingValue[] = u">---ERROR---<";
inline constexpr int kIniMissingValueChars = 14;

// Ids with a meaning of their own in the path managers.
namespace FilePathIds {
inline constexpr FileUtil::FilePathId IniFile = 0;
inline constexpr FileUtil::FilePathId SettingsStoreLibrary = 9;
inline constexpr FileUtil::FilePathId PreviewEditor = 12;
inline constexpr FileUtil::FilePathId JobArranger = 29;
inline constexpr FileUtil::FilePathId DriverNameForInstall = 43;
// The three pairs that serve the two builds: each build asks its own id.
inline constexpr FileUtil::FilePathId MonitorInfoLibrary = zq::ForBuild<FileUtil::FilePathId>(10, 11);
inline constexpr FileUtil::FilePathId DIModule = zq::ForBuild<FileUtil::FilePathId>(40, 41);
inline constexpr FileUtil::FilePathId BidiLibrary = zq::ForBuild<FileUtil::FilePathId>(201, 200);
} // namespace FilePathIds

class IFilePath {
public:
    virtual ~IFilePath() = default;
    virtual int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) = 0;
    virtual int GetFolder(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) = 0;
    virtual int GetIniString(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity) = 0;
    virtual int GetDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity) = 0;
    virtual int IsLocationModeSet() = 0;
    virtual int IsLocationModeNot1() = 0;
    virtual int IsLocationMode2() = 0;
};
