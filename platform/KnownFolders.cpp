/*
 * Answers requests for well-known folders with Windows paths. A folder id is looked up in one
 * constant table, whose row says whether the path is complete or hangs below a user's profile. For
 * the SHGet calls the path is then mapped to the host file system and created there before it is
 * returned. The Windows, system and colour directory calls skip the table and creation and copy
 * fixed paths, each with its own size convention.
 */
#include "platform/KnownFolders.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

enum class Owner { Machine, User };

struct FolderRow {
    int csidl;
    Owner owner;
    const char16_t* path; // machine folders: the whole path; user folders: below the profile
};

constexpr FolderRow kFolders[] = {
    {CSIDL_COMMON_APPDATA, Owner::Machine, zq::kProgramDataPath},
    {CSIDL_WINDOWS, Owner::Machine, zq::kWindowsPath},
    {CSIDL_SYSTEM, Owner::Machine, zq::kSystemPath},
    {CSIDL_PROGRAM_FILES, Owner::Machine, u"C:\\Program Files"},
    {CSIDL_COMMON_DOCUMENTS, Owner::Machine, u"C:\\Users\\Public\\Documents"},
    {CSIDL_PROFILE, Owner::User, u""},
    {CSIDL_PERSONAL, Owner::User, u"\\Documents"},
    {CSIDL_APPDATA, Owner::User, u"\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, Owner::User, u"\\AppData\\Local"},
    {CSIDL_INTERNET_CACHE, Owner::User, u"\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
};

// The flag bits are masked off before the comparison: 0x801a, CSIDL_APPDATA with
// CSIDL_FLAG_CREATE, is looked up as 0x001a.
const FolderRow* FindFolder(int csidl)
{
    for (const auto& row : kFolders)
        if (row.csidl == (csidl & ~CSIDL_FLAG_MASK))
            return &row;
    return nullptr;
}

std::optional<std::u16string> UserOf(HANDLE token)
{
    // Without a token the current user's name decides the profile; a token whose user cannot be
    // found gives nullopt, not that default.
    if (!token)
        return zq::CurrentUserName();
    std::u16string user;
    if (!zq::TokenUserName(token, user))
        return std::nullopt;
    return user;
}

// The folder's Windows path, created when missing; nullopt when it cannot be had.
std::optional<std::u16string> FolderPath(const FolderRow& row, HANDLE token)
{
    std::u16string path = row.path;
    if (row.owner == Owner::User) {
        auto user = UserOf(token);
        if (!user)
            return std::nullopt;
        // The row's path starts with a backslash, or is empty for the profile itself, so plain
        // joining is enough.
        path = zq::UserProfilePath(*user) + path;
    }
    std::error_code ec;
    if (!zq::CreateMachineFolders(zq::MapWindowsPath(std::u16string_view(path)), ec))
        return std::nullopt;
    return path;
}

UINT CopyDirectory(std::u16string_view path, LPWSTR buffer, UINT size)
{
    // A size equal to the path length is still too small, since the terminator needs one more
    // character.
    if (!buffer || size <= path.size())
        return static_cast<UINT>(path.size() + 1);
    zq::WideCopyBounded(buffer, size, path);
    return static_cast<UINT>(path.size());
}

} // namespace

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // The buffer is emptied first, so every later failure leaves an empty string in it.
    path[0] = 0;
    const FolderRow* row = FindFolder(csidl);
    if (!row)
        return E_INVALIDARG;
    try {
        auto folder = FolderPath(*row, token);
        // A path of exactly MAX_PATH characters fails because its terminator would not fit.
        if (!folder || folder->size() >= MAX_PATH)
            return E_FAIL;
        zq::WideCopyBounded(path, MAX_PATH, *folder);
        return S_OK;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create)
{
    return SHGetFolderPathW(owner, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? TRUE : FALSE;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyDirectory(zq::kWindowsPath, buffer, size); }

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyDirectory(zq::kSystemPath, buffer, size); }

BOOL GetColorDirectoryW(LPCWSTR serverName, LPWSTR buffer, LPDWORD size)
{
    if (!size)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (serverName && *serverName)
        return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    std::u16string_view path = zq::kColorPath;
    // Counted in bytes with the terminator: a path of n characters needs (n + 1) * 2.
    DWORD needed = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    if (!buffer || *size < needed) {
        *size = needed;
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    zq::WideCopyBounded(buffer, path.size() + 1, path);
    *size = needed;
    return TRUE;
}
