// Who is calling: the user of the emulated machine and the calling thread's
// effective user (impersonation switches it for a scope, and with it HKCU and
// the temporary folder).
//
//   user           = $ZQ_USER, else the login name
//   administrators = "root", "SYSTEM" and the names listed in <root>/admins
//   console user   = $ZQ_CONSOLE_USER, else the user; "-" means nobody is at
//                    the console (ConsoleUserName() is then empty)
#pragma once

#include <optional>
#include <string>

#include "platform/WinTypes.h"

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

inline constexpr char kNoConsoleUser[] = "-";
std::u16string ConsoleUserName();
std::u16string ComputerName();

// Sets the thread's effective user for the lifetime of the object.
class ScopedThreadUser {
public:
    explicit ScopedThreadUser(std::u16string user) : previous_(ThreadUserOverride()) { SetThreadUser(std::move(user)); }
    ~ScopedThreadUser() { SetThreadUser(previous_); }
    ScopedThreadUser(const ScopedThreadUser&) = delete;
    ScopedThreadUser& operator=(const ScopedThreadUser&) = delete;

private:
    std::optional<std::u16string> previous_;
};

} // namespace zq

extern "C" {

// The computer name (NetBIOS form, upper case). On ERROR_BUFFER_OVERFLOW the
// size receives the needed length including the terminator; on success the
// length without it.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

enum COMPUTER_NAME_FORMAT {
    ComputerNameNetBIOS = 0,
    ComputerNameDnsHostname = 1,
    ComputerNameDnsDomain = 2,
    ComputerNameDnsFullyQualified = 3,
    ComputerNamePhysicalNetBIOS = 4,
    ComputerNamePhysicalDnsHostname = 5,
    ComputerNamePhysicalDnsDomain = 6,
    ComputerNamePhysicalDnsFullyQualified = 7,
};
// The DNS forms give the name as it is; the machine belongs to no domain, so
// the domain forms are empty.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size);

// The calling thread's effective user. Size protocol as GetComputerNameW, but
// the length always counts the terminator and the overflow error is
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// The same in the ANSI code page (sizes in bytes).
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

} // extern "C"
