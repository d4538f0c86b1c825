#include "platform/Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>

#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/WideString.h"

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
    std::ifstream in(root / "admins");
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && WideEqualsNoCase(Utf8ToWide(line), user))
            return true;
    }
    return false;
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
    case ComputerNamePhysicalNetBIOS:
        return GetComputerNameW(buffer, size);
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalDnsHostname:
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified:
        return ReturnNameAs(zq::WideLower(zq::ComputerName()), buffer, size, ERROR_MORE_DATA, false);
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain:
        return ReturnNameAs(std::u16string(), buffer, size, ERROR_MORE_DATA, false);
    }
    return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    return ReturnNameAs(zq::CurrentUserName(), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}
