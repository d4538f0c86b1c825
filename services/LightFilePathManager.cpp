/*
 * Turns path ids of a driver's INI file into full paths or folders. Initialize comes first: it
 * copies the INI path, reads the driver's folder name from that file, makes the data folder and
 * stores the INI file's own folder. GetPath then reads an id's value through GetIniString and
 * joins it to the data folder, its ConvBinData subfolder or the INI folder. GetFolder runs GetPath
 * and cuts off the file name. Results are 1 or 0, and a failed call may leave a partial path in
 * the buffer.
 */
#include "services/LightFilePathManager.h"

#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/CommonHelpers.h"
#include "services/ZQSecurity.h"

#include <string>

namespace FileUtil {
namespace {

constexpr std::size_t kMaxIniPathChars = 520;
constexpr DWORD kValueChars = MAX_PATH;
constexpr DWORD kDriverNameChars = MAX_PATH;
constexpr DWORD kDataFolderChars = 384;
constexpr WCHAR kConvBinFolder[] = u"ConvBinData";

bool HasTerminatorWithin(LPCWSTR text, std::size_t max) { return zq::WideLengthBounded(text, max) < max; }

bool EnsureFolder(LPCWSTR path) { return zq::IsExistingFolder(path) || CreateDirectoryW(path, nullptr); }

// A folder name from the INI file must name one folder below ORVIX: a value
// with separators or dot components would move the data folder (and the access
// granted to it) anywhere on the machine.
bool IsPlainFolderName(LPCWSTR name)
{
    if (name == nullptr || name[0] == u'\0')
        return false;
    const std::u16string_view text(name);
    if (text == u"." || text == u"..")
        return false;
    return text.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// Ids whose value is a file name in the data folder, and those in its
// ConvBinData subfolder.
bool IsDataFolderId(FilePathId id)
{
    // Ids found neither here nor in IsConvBinId resolve against the INI file's folder, apart from
    // the INI file id, which GetPath answers earlier.
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 19:
    case 42:
    case 54:
    case 55:
    case 56:
    case 100: return true;
    default: return false;
    }
}
bool IsConvBinId(FilePathId id) { return id == 18 || id == 20; }

// Every user's driver processes share the data folder. Whether the entry could
// be added does not change the answer.
void GrantEveryoneToNewFolder(LPCWSTR folder)
{
    CZQSecurity security;
    PSID everyone = nullptr;
    if (!security.GetEveryoneSid(&everyone))
        return;
    security.GrantEveryoneAccess(folder, everyone);
    FreeSid(everyone);
}

} // namespace

bool HasParentComponent(LPCWSTR path)
{
    if (path == nullptr)
        return false;
    const std::u16string_view text(path);
    std::size_t start = 0;
    // The bound is inclusive, so text ending in a separator yields one last empty component before
    // start passes the size. "a\.." splits into "a" and "..", which gives true; "a..b" is a single
    // component and gives false.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (text.substr(start, end - start) == u"..")
            return true;
        start = end + 1;
    }
    return false;
}

bool ClimbsOut(LPCWSTR part)
{
    if (part == nullptr)
        return false;
    return HasParentComponent(part) || (zq::WideLength(part) >= 2 && part[1] == u':');
}

int ReadIniValue(LPCWSTR iniPath, const PathTableEntry& entry, LPWSTR buffer, DWORD capacity)
{
    if (iniPath == nullptr || buffer == nullptr || capacity == 0)
        return 0;
    WCHAR section[MAX_PATH] = {};
    WCHAR key[MAX_PATH] = {};
    if (FAILED(StringCchCopyW(section, MAX_PATH, entry.section)) || FAILED(StringCchCopyW(key, MAX_PATH, entry.key)))
        return 0;
    // The marker is passed as the default, so reading it back means the key is absent; that
    // becomes an empty buffer and 0.
    GetPrivateProfileStringW(section, key, kIniMissingValue, buffer, capacity, iniPath);
    if (CompareTextW(buffer, kIniMissingValue, true, kIniMissingValueChars) == 0) {
        buffer[0] = u'\0';
        return 0;
    }
    return 1;
}

int MakeDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity)
{
    if (buffer == nullptr || capacity == 0 || !IsPlainFolderName(folderName))
        return 0;
    WCHAR appData[MAX_PATH] = {};
    // CreateDirectoryW makes one level at a time, so each parent must exist before the next name
    // is appended.
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_COMMON_APPDATA, TRUE) ||
        FAILED(StringCchCopyW(buffer, capacity, appData)) || !EnsureFolder(buffer))
        return 0;
    if (FAILED(StringCchCatW(buffer, capacity, u"\\")) || FAILED(StringCchCatW(buffer, capacity, u"ORVIX")) ||
        !EnsureFolder(buffer))
        return 0;
    if (FAILED(StringCchCatW(buffer, capacity, u"\\")) || FAILED(StringCchCatW(buffer, capacity, folderName)))
        return 0;
    // An existing folder keeps its access rights as they are; only one created here gets the
    // Everyone entry.
    if (zq::IsExistingFolder(buffer))
        return 1;
    if (!CreateDirectoryW(buffer, nullptr))
        return 0;
    GrantEveryoneToNewFolder(buffer);
    return 1;
}

// Replaces the path in the buffer with its folder, separator included. In "C:\drv\a.ini" drive is
// 2 and slash is 6, so 5 characters follow the drive and the result is "C:\drv\"; subFolder "x"
// makes it "C:\drv\x\". Without a separator only the drive, if there is one, remains.
int FolderOfPath(LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    std::u16string path(buffer);
    const std::size_t drive = (path.size() >= 2 && path[1] == u':') ? 2 : 0;
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string folder = path.substr(0, drive);
    if (slash != std::u16string::npos && slash >= drive)
        folder += path.substr(drive, std::min<std::size_t>(slash - drive + 1, 255));
    if (subFolder != nullptr) {
        folder += subFolder;
        folder += u"\\";
    }
    return SUCCEEDED(StringCchCopyW(buffer, capacity, folder.c_str())) ? 1 : 0;
}

int CLightFilePathManager::Initialize(LPCWSTR /*driverName*/, LPCWSTR iniPath)
{
    initialized_ = 0;
    if (iniPath == nullptr || !HasTerminatorWithin(iniPath, kMaxIniPathChars) || iniPath[0] == u'\0')
        return 0;
    const DWORD iniCapacity = static_cast<DWORD>(zq::WideLength(iniPath) + 2);
    iniPath_ = std::make_unique<WCHAR[]>(iniCapacity);
    StringCchCopyW(iniPath_.get(), iniCapacity, iniPath);
    // Set before set-up is complete because GetIniString, GetDataFolder and GetFolder refuse to
    // work while it is 0; the failure exits below clear it again.
    initialized_ = 1;

    WCHAR driverFolder[kDriverNameChars] = {};
    if (!GetIniString(FilePathIds::DriverNameForInstall, driverFolder, kDriverNameChars)) {
        initialized_ = 0;
        return 0;
    }
    WCHAR dataFolder[kDataFolderChars] = {};
    // Dropped so that a repeated Initialize does not keep an earlier INI file's folder. Having no
    // data folder does not fail set-up: the pointer stays null and only the ids that live there
    // return 0.
    dataFolder_.reset();
    if (GetDataFolder(driverFolder, dataFolder, kDataFolderChars) && dataFolder[0] != u'\0') {
        const DWORD dataFolderCapacity = static_cast<DWORD>(zq::WideLength(dataFolder) + 1);
        dataFolder_ = std::make_unique<WCHAR[]>(dataFolderCapacity);
        StringCchCopyW(dataFolder_.get(), dataFolderCapacity, dataFolder);
    }
    iniFolder_ = std::make_unique<WCHAR[]>(iniCapacity);
    // This can run before iniFolder_ is filled because GetPath answers this id from iniPath_.
    // GetFolder writes the whole path before cutting it, hence the capacity of the full INI path.
    if (!GetFolder(FilePathIds::IniFile, iniFolder_.get(), iniCapacity, nullptr)) {
        iniFolder_.reset();
        initialized_ = 0;
        return 0;
    }
    return 1;
}

int CLightFilePathManager::GetIniString(FilePathId id, LPWSTR buffer, DWORD capacity)
{
    if (!initialized_ || buffer == nullptr || capacity == 0)
        return 0;
    buffer[0] = u'\0';
    PathTableEntry entry{};
    if (!LookupPathTable(id, PathTableKind::Light, entry))
        return 0;
    return ReadIniValue(iniPath_.get(), entry, buffer, capacity);
}

int CLightFilePathManager::GetDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity)
{
    if (!initialized_)
        return 0;
    return MakeDataFolder(folderName, buffer, capacity);
}

int CLightFilePathManager::ComposeInDataFolder(LPCWSTR value, LPCWSTR middle, LPCWSTR subFolder, LPWSTR buffer,
                                               DWORD capacity)
{
    if (dataFolder_ == nullptr || ClimbsOut(value) || ClimbsOut(subFolder))
        return 0;
    std::u16string path(dataFolder_.get());
    // The order is middle, subFolder, value, with null parts skipped: subFolder "s" and value
    // "a.bin" under ConvBinData give ConvBinData\s\a.bin below the data folder.
    for (LPCWSTR part : {middle, subFolder, value}) {
        if (part == nullptr)
            continue;
        path += u"\\";
        path += part;
    }
    return SUCCEEDED(StringCchCopyW(buffer, capacity, path.c_str())) ? 1 : 0;
}

// subFolder takes effect only for ids in the data folder; the INI file id and the ids beside the
// INI file ignore it.
int CLightFilePathManager::GetPath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    if (!initialized_ || buffer == nullptr || capacity == 0)
        return 0;
    if (id == FilePathIds::IniFile)
        return SUCCEEDED(StringCchCopyW(buffer, capacity, iniPath_.get())) ? 1 : 0;
    WCHAR value[kValueChars] = {};
    if (!GetIniString(id, value, kValueChars))
        return 0;
    if (IsDataFolderId(id))
        return ComposeInDataFolder(value, nullptr, subFolder, buffer, capacity);
    if (IsConvBinId(id))
        return ComposeInDataFolder(value, kConvBinFolder, subFolder, buffer, capacity);
    if (iniFolder_ == nullptr)
        return 0;
    std::u16string path(iniFolder_.get());
    path += value;
    return SUCCEEDED(StringCchCopyW(buffer, capacity, path.c_str())) ? 1 : 0;
}

int CLightFilePathManager::GetFolder(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    if (!initialized_ || buffer == nullptr || capacity == 0)
        return 0;
    // subFolder is left out here and added by FolderOfPath; given to both, it would appear twice
    // for a data folder id. The buffer must hold the full path first.
    if (!GetPath(id, buffer, capacity, nullptr))
        return 0;
    return FolderOfPath(buffer, capacity, subFolder);
}

} // namespace FileUtil
