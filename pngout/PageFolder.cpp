/*
 * Finds a folder that can take a job's page files, narrows it to an owner-only folder for the
 * user's session where possible, and creates the page files there. ChooseTempFolder walks a ranked
 * list of candidates and takes the first in which a trial file can be made; CreateSessionFolder
 * may then replace that folder with a subfolder; MakePageFileName reserves a name in it, and
 * CreatePageFile opens that name and writes the marker. Failure shows as 0, an empty string or
 * INVALID_HANDLE_VALUE.
 */
#include "pngout/PageFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Security.h"
#include "platform/Synch.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/Wts.h"
#include "platform/spooler/Printers.h"
#include "pngout/DriverIni.h"
#include "pngout/DsplContext.h"
#include "services/RegTempPath.h"
#include "services/ZQRegCtrl.h"

namespace zq::pngout {
namespace {

// The marker array ends in a terminator that is not written to the file, so the byte count has to
// be the array size less one char16_t.
static_assert(sizeof(kPageFileMarker) - sizeof(char16_t) == kPageFileMarkerBytes);

constexpr DWORD kStorePathBytes = 520;
constexpr int kNameAttempts = 10;
constexpr DWORD kNameRetryMs = 300;
constexpr std::uint32_t kDeviceNoSessionFolder = 1u << 0;
constexpr DWORD kPageFileAccess = 0x1F01FF;

bool FitsFolder(const std::u16string& path) { return !path.empty() && path.size() < kFolderChars; }

std::u16string SpoolerFolder(HANDLE printer)
{
    if (printer == nullptr || printer == INVALID_HANDLE_VALUE)
        return {};
    // 520 bytes are 260 units; the extra zeroed unit ends the string even when the stored data
    // fills the buffer without a terminator.
    char16_t buffer[kStorePathBytes / sizeof(char16_t) + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), &type, reinterpret_cast<LPBYTE>(buffer),
                        kStorePathBytes, &needed) != ERROR_SUCCESS)
        return {};
    return buffer;
}

std::u16string SpecialFolder(int csidl)
{
    char16_t buffer[kFolderChars] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
        return {};
    return buffer;
}

std::u16string ProcessTempFolder()
{
    char16_t buffer[kFolderChars + 1] = {};
    const DWORD n = GetTempPathW(kFolderChars, buffer);
    return (n == 0 || n > kFolderChars) ? std::u16string() : std::u16string(buffer);
}

std::u16string WindowsFolder()
{
    char16_t buffer[kFolderChars] = {};
    const UINT n = GetWindowsDirectoryW(buffer, kFolderChars);
    return (n == 0 || n >= kFolderChars) ? std::u16string() : std::u16string(buffer);
}

std::u16string SystemFolder()
{
    char16_t buffer[kFolderChars] = {};
    const UINT n = GetSystemDirectoryW(buffer, kFolderChars);
    return (n == 0 || n >= kFolderChars) ? std::u16string() : std::u16string(buffer);
}

// An empty folder stays empty, so a failed lookup does not turn into a path made of the component
// alone. C:\Temp and 1a give C:\Temp\1a, with or without a backslash at the end of the folder.
std::u16string WithComponent(std::u16string folder, std::u16string_view component)
{
    if (folder.empty())
        return {};
    if (folder.back() != u'\\')
        folder += u'\\';
    return folder + std::u16string(component);
}

std::u16string CommonAppData(std::u16string_view tail)
{
    const std::u16string common = SpecialFolder(CSIDL_COMMON_APPDATA);
    return common.empty() ? std::u16string() : common + std::u16string(tail);
}

// The printer key's last component; "" when the path has no backslash or the
// component would not stay one folder name.
std::u16string LastComponent(const std::u16string& keyPath)
{
    const auto slash = keyPath.rfind(u'\\');
    if (slash == std::u16string::npos)
        return {};
    const std::u16string component = keyPath.substr(slash + 1);
    return IsNameInsideFolder(component) ? component : std::u16string();
}

std::u16string ProgramFilesFolder()
{
    CZQRegCtrl reg;
    if (reg.Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, false)) {
        char16_t buffer[kFolderChars + 1] = {};
        DWORD bytes = kFolderChars * sizeof(char16_t);
        if (reg.QueryValue(u"ProgramFilesDir", reinterpret_cast<BYTE*>(buffer), &bytes) && buffer[0] != u'\0')
            return buffer;
    }
    const std::u16string windows = WindowsFolder();
    return windows.size() < 3 ? std::u16string() : windows.substr(0, 3) + u"Program Files";
}

using Candidate = std::function<std::u16string()>;

// The candidates are functions so that registry, printer and folder lookups run only when the
// chain gets that far; their order is the ranking. Some capture keyPath, store and user by
// reference, so the chain must not outlive the caller's arguments.
std::vector<Candidate> Candidates(const std::u16string& keyPath, const StoreFunctions& store,
                                  const std::u16string& user, HANDLE printer, bool skipProcessTemp)
{
    std::vector<Candidate> chain;
    chain.emplace_back([printer] { return SpoolerFolder(printer); });
    if (store.AllPresent()) {
        chain.emplace_back([&] { return ReadStorePath(keyPath, store, u"TempFilePathManual", nullptr); });
        chain.emplace_back([&] { return ReadStorePath(keyPath, store, u"TempFilePath", user.c_str()); });
        chain.emplace_back([&] { return ReadStorePath(keyPath, store, u"TempFilePathUser", user.c_str()); });
        chain.emplace_back([&] { return ReadStorePath(keyPath, store, u"TempFilePath", nullptr); });
        chain.emplace_back([&] { return ReadStorePath(keyPath, store, u"TempFilePathUser", nullptr); });
    }
    // The flag only drops the early place of the process temp folder; it is still tried further
    // down, after the application data folders.
    if (!skipProcessTemp)
        chain.emplace_back(ProcessTempFolder);
    chain.emplace_back([] { return CommonAppData(u"\\ORVIX\\PRINTER"); });
    // Copied into the lambdas by value because this local is gone when they run.
    const std::u16string component = keyPath.empty() ? std::u16string() : LastComponent(keyPath);
    if (!component.empty())
        chain.emplace_back([component] { return CommonAppData(u"\\ORVIX\\" + component); });
    chain.emplace_back([] { return SpecialFolder(CSIDL_LOCAL_APPDATA); });
    chain.emplace_back([] {
        const std::u16string local = SpecialFolder(CSIDL_LOCAL_APPDATA);
        return local.empty() ? local : local + u"Low";
    });
    chain.emplace_back([] { return SpecialFolder(CSIDL_APPDATA); });
    chain.emplace_back([printer] { return SpoolerFolder(printer); });
    chain.emplace_back([] { return CommonAppData(u"\\ORVIX"); });
    chain.emplace_back([] { return SpecialFolder(CSIDL_COMMON_APPDATA); });
    chain.emplace_back(ProcessTempFolder);
    chain.emplace_back(WindowsFolder);
    chain.emplace_back(SystemFolder);
    if (!component.empty())
        chain.emplace_back(
            [component] { return WithComponent(WithComponent(ProgramFilesFolder(), u"ORVIX"), component); });
    return chain;
}

// Session folders hold the user's printed pages: the folder must be the
// process owner's and is kept closed to everyone else.
bool KeepOwnerOnly(const std::u16string& folder)
{
    const auto host = zq::HostPathOf(folder.c_str());
    struct stat st {};
    // The owner is checked before chmod because the folder may have existed already, made by
    // another account.
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::chmod(host.c_str(), S_IRWXU) == 0;
}

// The id of the job user's first active session.
bool FindUserSession(const std::u16string& user, DWORD& sessionId)
{
    // Bound at run time, so a host without the library or one of its three functions counts as
    // having no session.
    HMODULE wts = LoadLibraryW(u"wtsapi32.dll");
    if (wts == nullptr)
        return false;
    decltype(&WTSEnumerateSessionsW) enumerate = nullptr;
    decltype(&WTSQuerySessionInformationW) query = nullptr;
    decltype(&WTSFreeMemory) freeMemory = nullptr;
    bool found = false;
    if (zq::BindProc(wts, "WTSEnumerateSessionsW", enumerate) &&
        zq::BindProc(wts, "WTSQuerySessionInformationW", query) && zq::BindProc(wts, "WTSFreeMemory", freeMemory)) {
        PWTS_SESSION_INFOW sessions = nullptr;
        DWORD count = 0;
        if (enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count)) {
            for (DWORD i = 0; i < count && !found; ++i) {
                if (sessions[i].State != WTSActive)
                    continue;
                LPWSTR name = nullptr;
                DWORD bytes = 0;
                if (!query(WTS_CURRENT_SERVER_HANDLE, sessions[i].SessionId, WTSUserName, &name, &bytes))
                    continue;
                // lstrcmpW is case-sensitive, so USER1 does not match user1; sessionId is written
                // only on a match.
                if (name != nullptr && lstrcmpW(name, user.c_str()) == 0) {
                    sessionId = sessions[i].SessionId;
                    found = true;
                }
                freeMemory(name);
            }
            freeMemory(sessions);
        }
    }
    FreeLibrary(wts);
    return found;
}

// One ACE for the page file's owner, with the access the page file needs.
class OwnerOnlyDescriptor {
public:
    // If the SID or a later step fails, ready_ stays false and Get returns null, so no half-built
    // descriptor is handed out.
    OwnerOnlyDescriptor()
    {
        sid_ = zq::UserSid(zq::CurrentUserName());
        if (sid_.empty())
            return;
        // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so this is slightly
        // more than needed: with a 28-byte SID, 8 + 12 + 28 gives 48 bytes where 44 would do.
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sid_.size());
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        ready_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                 AddAccessAllowedAce(acl, ACL_REVISION, kPageFileAccess, sid_.data()) &&
                 InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    }
    SECURITY_DESCRIPTOR* Get() { return ready_ ? &descriptor_ : nullptr; }

private:
    std::vector<BYTE> sid_;
    // descriptor_ points into this buffer, so the object has to live until the last call that uses
    // the descriptor.
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    bool ready_ = false;
};

// Replaces the permissions instead of adding to them, so group and others lose access they had;
// errors go into ec rather than being thrown.
void RestrictToOwner(const std::u16string& name)
{
    std::error_code ec;
    std::filesystem::permissions(zq::HostPathOf(name.c_str()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
}

} // namespace

// The slots hold addresses as 64-bit integers at fixed offsets from one base in the context; they
// are cast back to function pointers, and ReadStorePath tests AllPresent before calling them.
StoreFunctions StoreFunctionsOf(const void* ctx)
{
    using zq::dspl::ReadAt;
    const std::size_t base = zq::dspl::kCtxStoreFunctions;
    StoreFunctions store;
    store.openKey = reinterpret_cast<StoreFunctions::OpenKey>(
        static_cast<std::uintptr_t>(ReadAt<std::uint64_t>(ctx, base + kStoreOpenKeySlot)));
    store.queryValue = reinterpret_cast<StoreFunctions::QueryValue>(
        static_cast<std::uintptr_t>(ReadAt<std::uint64_t>(ctx, base + kStoreQueryValueSlot)));
    store.closeKey = reinterpret_cast<StoreFunctions::CloseKey>(
        static_cast<std::uintptr_t>(ReadAt<std::uint64_t>(ctx, base + kStoreCloseKeySlot)));
    return store;
}

// Proves access by making a file: GetTempFileNameW with 0 picks an unused name and creates it, so
// the trial file has to be deleted again.
bool IsFolderWritable(const std::u16string& folder)
{
    if (!FitsFolder(folder))
        return false;
    std::u16string path = folder;
    // The backslash turns C: from the current folder of that drive into its root.
    if (path.size() == 2 && path[1] == u':')
        path += u'\\';
    char16_t name[kFolderChars + 16] = {};
    if (GetTempFileNameW(path.c_str(), u"", 0, name) == 0)
        return false;
    DeleteFileW(name);
    return true;
}

std::u16string ReadStorePath(const std::u16string& keyPath, const StoreFunctions& store, const char16_t* valueName,
                             const char16_t* subKey)
{
    if (!store.AllPresent() || valueName == nullptr)
        return {};
    const std::u16string key = subKey != nullptr ? keyPath + u"\\" + subKey : keyPath;
    if (key.size() >= kFolderChars)
        return {};
    HKEY handle = nullptr;
    if (store.openKey(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return {};
    char16_t buffer[kStorePathBytes / sizeof(char16_t) + 1] = {};
    DWORD type = 0;
    DWORD bytes = kStorePathBytes;
    const bool read = store.queryValue(handle, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes) ==
                      ERROR_SUCCESS;
    store.closeKey(handle);
    if (!read)
        return {};
    const std::u16string path = buffer;
    // A stored path is used only if it passes the folder check and the trial file; otherwise the
    // candidate counts as empty and the chain moves on.
    return CommuUtil::CRegTempPath::IsSafeStoredFolder(path.c_str()) && IsFolderWritable(path) ? path
                                                                                               : std::u16string();
}

int ChooseTempFolder(const std::u16string& printerKeyPath, std::u16string& folder, const StoreFunctions& store,
                     const std::u16string& userName, HANDLE printer, bool skipProcessTemp)
{
    // Cleared first, so the caller sees an empty folder together with the result 0.
    folder.clear();
    for (const auto& candidate : Candidates(printerKeyPath, store, userName, printer, skipProcessTemp)) {
        std::u16string path = candidate();
        if (FitsFolder(path) && IsFolderWritable(path)) {
            folder = std::move(path);
            return 1;
        }
    }
    return 0;
}

std::u16string SessionFolderName(DWORD sessionId)
{
    char16_t text[16] = {};
    // Hexadecimal without padding: session 26 gives 1a. A DWORD needs at most eight digits.
    StringCchPrintfW(text, std::size(text), u"%x", sessionId);
    return text;
}

// folder is replaced only after every check passes; on 0 it still names the folder passed in,
// which the caller can go on using.
int CreateSessionFolder(const void* ctx, const std::u16string& userName, std::u16string& folder)
{
    if (ctx == nullptr || userName.empty() || folder.empty())
        return 0;
    if (zq::dspl::ReadAt<std::uint32_t>(ctx, zq::dspl::kCtxDeviceFlags) & kDeviceNoSessionFolder)
        return 0;
    DWORD session = 0;
    if (!FindUserSession(userName, session))
        return 0;
    const std::u16string sessionFolder = WithComponent(folder, SessionFolderName(session));
    if (!FitsFolder(sessionFolder))
        return 0;
    if (!CreateDirectoryW(sessionFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;
    // The owner check comes first, so no trial file is made in a folder that belongs to someone
    // else.
    if (!KeepOwnerOnly(sessionFolder) || !IsFolderWritable(sessionFolder))
        return 0;
    folder = sessionFolder;
    return 1;
}

std::u16string MakePageFileName(const std::u16string& folder, const char16_t* prefix)
{
    if (!FitsFolder(folder))
        return {};
    std::u16string path = folder;
    if (path.back() == u':')
        path += u'\\';
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char16_t name[kFolderChars + 16] = {};
        // On success the file already exists, empty, which holds the name; CreatePageFile later
        // takes it over.
        if (GetTempFileNameW(path.c_str(), prefix, 0, name) != 0) {
            RestrictToOwner(name);
            return name;
        }
        // A failed try waits 300 ms, so ten failures take about three seconds before the empty
        // name is returned.
        Sleep(kNameRetryMs);
    }
    return {};
}

HANDLE CreatePageFile(const std::u16string& name)
{
    if (name.empty())
        return INVALID_HANDLE_VALUE;
    OwnerOnlyDescriptor descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.Get(), FALSE};
    // Security attributes count only when CreateFileW makes the file, and a name from
    // MakePageFileName already has its file, so the descriptor is also set on the existing one.
    if (descriptor.Get() != nullptr)
        SetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, descriptor.Get());
    LPSECURITY_ATTRIBUTES security = descriptor.Get() != nullptr ? &attributes : nullptr;
    RestrictToOwner(name);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, security, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    // CREATE_NEW fails for a reserved name because its file is there; TRUNCATE_EXISTING then opens
    // that file and empties it.
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, security, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    // Repeated because CREATE_NEW may just have made a file with default permissions.
    RestrictToOwner(name);
    DWORD written = 0;
    if (!WriteFile(file, kPageFileMarker, kPageFileMarkerBytes, &written, nullptr) || written != kPageFileMarkerBytes) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    // The caller owns the handle; its position is just past the marker, where the next write
    // continues.
    return file;
}

} // namespace zq::pngout
