#include "platform/Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace zq {
namespace {

thread_local std::optional<std::u16string> t_threadUser;

std::string LoginName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "user";
}

// File times advance in ticks of the kernel's coarse clock, so a file
// rewritten at the same size within one tick keeps its stamp. A version read
// within this time of its last change is therefore read again next time.
constexpr std::int64_t kStampSettleNs = 100'000'000;

constexpr char kLineBlanks[] = " \t\r";
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Whether an administrators file (one name per line) lists the user. Access
// checks ask on every call, so the names are read once per settled version of
// the file (the root and the file may change at any time, for instance
// between tests).
bool ListsName(const std::filesystem::path& file, const std::u16string& user)
{
    static std::mutex mutex;
    static std::string cachedPath;
    static FileStamp cachedStamp;
    static bool cachedSettled = false;
    static std::vector<std::u16string> cachedNames;

    FileStamp stamp;
    if (!StampOf(file, stamp))
        return false;
    std::lock_guard lock(mutex);
    if (!cachedSettled || cachedPath != file.string() || !(cachedStamp == stamp)) {
        const std::int64_t readAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
        std::vector<std::u16string> names;
        std::ifstream in(file);
        std::string line;
        for (bool firstLine = true; std::getline(in, line); firstLine = false) {
            // An editor may begin a UTF-8 file with a byte-order mark, which is
            // no part of the first name.
            if (firstLine && line.rfind(kUtf8ByteOrderMark, 0) == 0)
                line.erase(0, sizeof kUtf8ByteOrderMark - 1);
            // Blanks around a name, and the CR of a CRLF end, are no part of it.
            const std::size_t first = line.find_first_not_of(kLineBlanks);
            if (first == std::string::npos)
                continue;
            names.push_back(Utf8ToWide(line.substr(first, line.find_last_not_of(kLineBlanks) - first + 1)));
        }
        cachedPath = file.string();
        cachedStamp = stamp;
        cachedSettled = stamp.mtimeNs + kStampSettleNs < readAtNs;
        cachedNames = std::move(names);
    }
    return std::any_of(cachedNames.begin(), cachedNames.end(),
                       [&](const std::u16string& name) { return WideEqualsNoCase(name, user); });
}

} // namespace

std::u16string ProcessUserName()
{
    if (const char* env = std::getenv("ZQ_USER"); env && *env)
        return Utf8ToWide(env);
    return Utf8ToWide(LoginName());
}

std::u16string CurrentUserName() { return t_threadUser ? *t_threadUser : ProcessUserName(); }

void SetThreadUser(std::optional<std::u16string> user) { t_threadUser = std::move(user); }

std::optional<std::u16string> ThreadUserOverride() { return t_threadUser; }

bool IsAdministrator(const std::u16string& user)
{
    if (WideEqualsNoCase(user, u"root") || WideEqualsNoCase(user, u"SYSTEM"))
        return true;
    std::filesystem::path root;
    std::string error;
    if (!TrySystemRoot(root, error))
        return false;
    return ListsName(root / "admins", user);
}

bool IsCurrentUserAdministrator() { return IsAdministrator(CurrentUserName()); }

std::u16string ConsoleUserName()
{
    if (const char* env = std::getenv("ZQ_CONSOLE_USER"); env && *env)
        return std::strcmp(env, kNoConsoleUser) == 0 ? std::u16string() : Utf8ToWide(env);
    return ProcessUserName();
}

std::u16string ComputerName()
{
    if (const char* env = std::getenv("ZQ_COMPUTER_NAME"); env && *env)
        return Utf8ToWide(env);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return u"LOCALHOST";
    std::string name(host);
    name = name.substr(0, name.find('.'));
    return WideUpper(Utf8ToWide(name));
}

} // namespace zq

namespace {

// Copies a name under the platform's two-call size protocol.
template <typename Text>
BOOL ReturnNameAs(const Text& name, typename Text::value_type* buffer, LPDWORD size, DWORD overflowError,
                  bool countTerminatorOnSuccess)
{
    if (!size)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return zq::platform::FailWith(overflowError, FALSE);
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = countTerminatorOnSuccess ? needed : needed - 1;
    return TRUE;
}

} // namespace

BOOL GetUserNameA(LPSTR buffer, LPDWORD size)
{
    return ReturnNameAs(zq::WideToAnsi(zq::CurrentUserName()), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    return ReturnNameAs(zq::WideToAnsi(zq::ComputerName()), buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    return ReturnNameAs(zq::ComputerName(), buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size)
{
    switch (format) {
    case ComputerNameNetBIOS:
    case ComputerNamePhysicalNetBIOS: return GetComputerNameW(buffer, size);
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalDnsHostname:
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified:
        return ReturnNameAs(zq::WideLower(zq::ComputerName()), buffer, size, ERROR_MORE_DATA, false);
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain: return ReturnNameAs(std::u16string(), buffer, size, ERROR_MORE_DATA, false);
    }
    return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    return ReturnNameAs(zq::CurrentUserName(), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}
