// Who is calling: the user of the emulated machine and the calling thread's
// effective user (impersonation switches it for a scope, and with it HKCU and
// the temporary folder).
//
//   user           = $ZQ_USER, else the login name
//   administrators = "root", "SYSTEM" and the names listed in <root>/admins
//   console user   = $ZQ_CONSOLE_USER, else the user
#pragma once

#include <optional>
#include <string>

namespace zq {

// The process's own user.
std::u16string ProcessUserName();
// The calling thread's effective user (the impersonated one while impersonating).
std::u16string CurrentUserName();
// Switches the calling thread's effective user; nullopt returns to the process user.
void SetThreadUser(std::optional<std::u16string> user);
std::optional<std::u16string> ThreadUserOverride();

bool IsAdministrator(const std::u16string& user);
bool IsCurrentUserAdministrator();

std::u16string ConsoleUserName();
std::u16string ComputerName();

// Sets the thread's effective user for the lifetime of the object.
class ScopedThreadUser {
public:
    explicit ScopedThreadUser(std::u16string user) : previous_(ThreadUserOverride())
    {
        SetThreadUser(std::move(user));
    }
    ~ScopedThreadUser() { SetThreadUser(previous_); }
    ScopedThreadUser(const ScopedThreadUser&) = delete;
    ScopedThreadUser& operator=(const ScopedThreadUser&) = delete;

private:
    std::optional<std::u16string> previous_;
};

} // namespace zq
