#include "platform/Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/SystemRoot.h"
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
        return Utf8ToWide(env);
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
