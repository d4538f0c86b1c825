// What the stamp fields read from the machine: the user, the computer, the
// clock and the local formats of dates and times, and the local address.
// The driver services offer the first two to the other subsystems; until the
// stamp engine links them, these small forms read the platform directly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Stamp {

inline constexpr LCID kLocaleUserDefault = 0x400;

// False when the platform cannot name the user or the computer.
bool QueryUserName(std::u16string& name);
bool QueryComputerName(std::u16string& name);
// The current local time of the platform's clock.
SYSTEMTIME LocalNow();
// The locale's default short date and long time forms; false for a locale
// this machine has no formats for.
bool FormatLocaleDate(LCID locale, const SYSTEMTIME& time, std::u16string& text);
bool FormatLocaleTime(LCID locale, const SYSTEMTIME& time, std::u16string& text);

// One address of the host: its family (AF_INET or AF_INET6) and numeric text.
using HostAddress = std::pair<int, std::string>;

// The address a stamp shows from the host's addresses in lookup order: the
// first IPv4 and IPv6 texts are kept; when both protocols are usable the
// loopback forms ("127..." and "::1") drop out; IPv4 wins over IPv6; empty
// when none is usable.
std::u16string ChooseLocalIpAddress(const std::vector<HostAddress>& addresses, bool ipv4Bound, bool ipv6Bound);
// 1 when the lookup ran (the address may be empty), 0 when it could not.
int GetLocalIpAddress(std::u16string& address);

} // namespace Stamp
