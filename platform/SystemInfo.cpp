/*
 * Answers what Windows version the machine runs and what its environment variables hold. Both
 * version calls go through FillVersion, which checks the caller's record and fills it from one
 * process-wide version guarded by a mutex. Environment reads go through LookupVariable, which asks
 * the overrides set in this process, then a table of Windows variables, then the host. Setting a
 * variable writes both the override map and the host environment, so later reads and started
 * children see it. The extern "C" environment calls turn exceptions into error codes, because
 * their callers expect Windows-style results.
 */
#include "platform/SystemInfo.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace {

constexpr DWORD kMajor = 10;
constexpr DWORD kMinor = 0;
constexpr DWORD kBuild = 19045;
// The build the older version switch reports (the last one of that line).
constexpr DWORD kOlderBuild = 2600;
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000D);

// The defaults make a fresh record the current version, so nothing has to be set before the first
// query.
struct ReportedVersion {
    DWORD major = kMajor;
    DWORD minor = kMinor;
    DWORD build = kBuild;
};

// A function-local static is built on first use, so a call from another file's static initializer
// finds the mutex ready.
std::mutex& VersionMutex()
{
    static std::mutex mutex;
    return mutex;
}

ReportedVersion& Version()
{
    static ReportedVersion version;
    return version;
}

// Copies the record under the lock, so a caller never sees the major number of one version with
// the build of another.
ReportedVersion CurrentVersion()
{
    std::lock_guard lock(VersionMutex());
    return Version();
}

// Returns false without writing anything when the pointer is null or the size field matches
// neither record. The caller must therefore set dwOSVersionInfoSize before the call.
bool FillVersion(OSVERSIONINFOW* info)
{
    if (!info)
        return false;
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
        return false;
    // Clears what follows the size field, which stays as the caller set it: 272 of the 276 bytes
    // for the smaller record. The service pack text and numbers are thus empty or zero unless set
    // below.
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    const ReportedVersion version = CurrentVersion();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // The larger record starts with the same fields, so the cast is needed just for the product
    // type behind them. Writing it for the smaller size would run past the caller's memory.
    if (size == sizeof(OSVERSIONINFOEXW))
        reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
    return true;
}

} // namespace

namespace zq::platform {

void SetReportedWindowsVersion(DWORD major, DWORD minor)
{
    std::lock_guard lock(VersionMutex());
    // The build follows from the version: 10.0 gives 19045, while any other pair, such as 5.1,
    // gives 2600.
    const bool current = major == kMajor && minor == kMinor;
    Version() = ReportedVersion{major, minor, current ? kBuild : kOlderBuild};
}

void ResetReportedWindowsVersion() { SetReportedWindowsVersion(kMajor, kMinor); }

} // namespace zq::platform

// Reports a refused record through the last error, whereas RtlGetVersion returns a status and
// leaves the last error alone.
extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    if (!FillVersion(info))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return TRUE;
}

extern "C" LONG RtlGetVersion(PRTL_OSVERSIONINFOW info) { return FillVersion(info) ? 0 : kStatusInvalidParameter; }

namespace {

// The mutex guards the map. A key with nullopt differs from a missing key: it hides the machine's
// and the host's value of that name.
struct EnvironmentOverrides {
    std::mutex mutex;
    // Upper-case name -> value; nullopt marks a removed variable.
    std::map<std::u16string, std::optional<std::u16string>> values;
};

EnvironmentOverrides& Overrides()
{
    // Allocated once and never deleted, so the variables can still be read by destructors that run
    // while the process exits.
    static EnvironmentOverrides* overrides = new EnvironmentOverrides;
    return *overrides;
}

std::u16string UserProfile() { return zq::UserProfilePath(zq::CurrentUserName()); }

// Expects the name already in upper case, since the comparison is exact; a new row needs an
// upper-case name too.
std::optional<std::u16string> MachineVariable(const std::u16string& upper)
{
    struct Row {
        const char16_t* name;
        std::u16string (*value)();
    };
    // The rows hold functions rather than strings, so user-dependent values are worked out at each
    // lookup and follow the user of the calling thread.
    static const Row kRows[] = {
        {u"PROGRAMDATA", [] { return std::u16string(zq::kProgramDataPath); }},
        {u"ALLUSERSPROFILE", [] { return std::u16string(zq::kProgramDataPath); }},
        {u"SYSTEMROOT", [] { return std::u16string(zq::kWindowsPath); }},
        {u"WINDIR", [] { return std::u16string(zq::kWindowsPath); }},
        {u"SYSTEMDRIVE", [] { return std::u16string(u"C:"); }},
        {u"PROGRAMFILES", [] { return std::u16string(u"C:\\Program Files"); }},
        {u"PROGRAMW6432", [] { return std::u16string(u"C:\\Program Files"); }},
        {u"PROGRAMFILES(X86)", [] { return std::u16string(u"C:\\Program Files (x86)"); }},
        {u"PUBLIC", [] { return std::u16string(zq::kUsersPath) + u"\\Public"; }},
        {u"COMPUTERNAME", [] { return zq::ComputerName(); }},
        {u"OS", [] { return std::u16string(u"Windows_NT"); }},
        {u"PROCESSOR_ARCHITECTURE", [] { return std::u16string(u"AMD64"); }},
        {u"USERNAME", [] { return zq::CurrentUserName(); }},
        {u"USERPROFILE", [] { return UserProfile(); }},
        {u"APPDATA", [] { return UserProfile() + u"\\AppData\\Roaming"; }},
        {u"LOCALAPPDATA", [] { return UserProfile() + u"\\AppData\\Local"; }},
        {u"TEMP", [] { return zq::UserTempPath(zq::CurrentUserName()); }},
        {u"TMP", [] { return zq::UserTempPath(zq::CurrentUserName()); }},
    };
    for (const Row& row : kRows)
        if (upper == row.name)
            return row.value();
    return std::nullopt;
}

std::optional<std::u16string> LookupVariable(std::u16string_view name)
{
    const std::u16string upper = zq::WideUpper(name);
    {
        auto& overrides = Overrides();
        std::lock_guard lock(overrides.mutex);
        // Returning the stored optional as it is ends the search even for a removed variable:
        // after TEMP is set to null, the TEMP row of the machine table is no longer reached.
        if (auto it = overrides.values.find(upper); it != overrides.values.end())
            return it->second;
    }
    if (auto value = MachineVariable(upper))
        return value;
    // The host is asked with the name as written, not with its upper-case form.
    if (const char* host = std::getenv(zq::WideToUtf8(name).c_str()))
        return zq::Utf8ToWide(host);
    return std::nullopt;
}

// '=' separates name and value in an environment entry, so it cannot be part of a name.
bool IsValidVariableName(std::u16string_view name)
{
    return !name.empty() && name.find(u'=') == std::u16string_view::npos;
}

} // namespace

extern "C" {

// The result has two meanings. For the value "C:" a buffer of 3 receives it and the answer is 2,
// the length; a buffer of 2 stays untouched and the answer is 3, the size to allocate.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (!name || !IsValidVariableName(name))
        return zq::platform::FailWith(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
    try {
        const auto value = LookupVariable(name);
        if (!value)
            return zq::platform::FailWith(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
        const auto needed = static_cast<DWORD>(value->size() + 1);
        if (!buffer || size < needed)
            return needed;
        std::copy(value->begin(), value->end(), buffer);
        buffer[value->size()] = 0;
        // An empty value also returns 0, so the cleared last error is what tells it from an
        // unknown name.
        SetLastError(NO_ERROR);
        return needed - 1;
    } catch (...) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    if (!name || !IsValidVariableName(name))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    try {
        const std::string hostName = zq::WideToUtf8(name);
        {
            auto& overrides = Overrides();
            std::lock_guard lock(overrides.mutex);
            // Null stores nullopt instead of erasing the key, because erasing would let the
            // machine's value show again. An empty string is a value and does not remove the
            // variable.
            overrides.values[zq::WideUpper(name)] = value ? std::optional<std::u16string>(value) : std::nullopt;
        }
        // The host environment is what started processes inherit; the override map exists in this
        // process alone.
        if (value)
            ::setenv(hostName.c_str(), zq::WideToUtf8(value).c_str(), 1);
        else
            ::unsetenv(hostName.c_str());
        return TRUE;
    } catch (...) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

// Copies the text from left to right and replaces known names between two '%'. Inserted values are
// not scanned again, so a '%' inside a value stays as it is.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    if (!source)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    try {
        const std::u16string_view text(source);
        std::u16string out;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t open = text.find(u'%', i);
            if (open == std::u16string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            out.append(text.substr(i, open - i));
            const std::size_t close = text.find(u'%', open + 1);
            if (close == std::u16string_view::npos) {
                out.append(text.substr(open));
                break;
            }
            const std::u16string_view name = text.substr(open + 1, close - open - 1);
            // An empty name, as in "%%", is refused here, so both signs stay in the output.
            const auto value = IsValidVariableName(name) ? LookupVariable(name) : std::nullopt;
            if (value) {
                out.append(*value);
                i = close + 1;
            } else {
                // The closing '%' may open the next variable.
                out.append(text.substr(open, close - open));
                // Going on at the closing sign lets "%A%TEMP%" with A unknown give "%A" followed
                // by the value of TEMP. The position still advances, as close lies behind open.
                i = close;
            }
        }
        const auto needed = static_cast<DWORD>(out.size() + 1);
        if (destination && size >= needed) {
            std::copy(out.begin(), out.end(), destination);
            destination[out.size()] = 0;
        }
        return needed;
    } catch (...) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

} // extern "C"
