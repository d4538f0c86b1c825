/*
 * Reads the user, computer, clock, locale formats and network addresses that stamp fields show.
 * Failures are reported through the return value, and name and format results are assigned only on
 * success. For the address, GetLocalIpAddress resolves the host's own name, asks which protocols
 * live interfaces carry, and leaves the choice to ChooseLocalIpAddress, which works only on its
 * arguments.
 */
#include "stamp/StampEnvironment.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "platform/Identity.h"
#include "platform/Locale.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "services/CommonHelpers.h"

namespace Stamp {
namespace {

constexpr std::size_t kHostNameBytes = 1026;
constexpr std::size_t kNumericHostBytes = 66;

constexpr DWORD kUserNameCapacity = 257;

// Two-call form of the platform's date and time formatting.
template <typename Format>
bool FormatWith(Format format, LCID locale, const SYSTEMTIME& time, std::u16string& text)
{
    // A zero-sized call returns the length needed, terminator included.
    const int needed = format(locale, LOCALE_NOUSEROVERRIDE, &time, nullptr, nullptr, 0);
    if (needed <= 0)
        return false;
    std::u16string buffer(static_cast<std::size_t>(needed), u'\0');
    const int written = format(locale, LOCALE_NOUSEROVERRIDE, &time, nullptr, buffer.data(), needed);
    if (written <= 0)
        return false;
    // Drops the terminator from the count: "10:30" is written as 6 units and kept as 5.
    buffer.resize(static_cast<std::size_t>(written - 1));
    text = std::move(buffer);
    return true;
}

bool IsLoopbackInterface(const ifaddrs* a) { return a->ifa_flags & IFF_LOOPBACK; }

// Whether IPv4 and IPv6 are bound to an adapter of this host.
bool QueryBindingState(bool& ipv4, bool& ipv6)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    ipv4 = ipv6 = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // Interfaces may be listed without an address, so the pointer is checked before the family
        // is read. Loopback and inactive interfaces don't count as bound.
        if (!a->ifa_addr || IsLoopbackInterface(a) || !(a->ifa_flags & IFF_UP))
            continue;
        ipv4 |= a->ifa_addr->sa_family == AF_INET;
        ipv6 |= a->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return true;
}

} // namespace

bool QueryUserName(std::u16string& name)
{
    WCHAR buffer[kUserNameCapacity] = {};
    DWORD size = kUserNameCapacity;
    if (!GetUserNameW(buffer, &size))
        return false;
    name = buffer;
    return true;
}

bool QueryComputerName(std::u16string& name)
{
    // Takes ownership of the allocated name and frees it on return.
    std::unique_ptr<WCHAR[]> computer(GetComputerNameAlloc());
    if (!computer)
        return false;
    name = computer.get();
    return true;
}

SYSTEMTIME LocalNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

bool FormatLocaleDate(LCID locale, const SYSTEMTIME& time, std::u16string& text)
{
    return FormatWith(GetDateFormatW, locale, time, text);
}

bool FormatLocaleTime(LCID locale, const SYSTEMTIME& time, std::u16string& text)
{
    return FormatWith(GetTimeFormatW, locale, time, text);
}

std::u16string ChooseLocalIpAddress(const std::vector<HostAddress>& addresses, bool ipv4Bound, bool ipv6Bound)
{
    std::string v4, v6;
    for (const auto& [family, text] : addresses) {
        if (family == AF_INET && v4.empty())
            v4 = text;
        else if (family == AF_INET6 && v6.empty())
            v6 = text;
        if (!v4.empty() && !v6.empty())
            break;
    }
    bool useV4 = !v4.empty() && ipv4Bound;
    bool useV6 = !v6.empty() && ipv6Bound;
    if (useV4 && useV6) {
        useV6 = v6 != "::1";
        useV4 = v4.compare(0, 3, "127") != 0;
    }
    if (useV4)
        return zq::AnsiToWide(v4);
    if (useV6)
        return zq::AnsiToWide(v6);
    return {};
}

int GetLocalIpAddress(std::u16string& address)
{
    address.clear();
    char host[kHostNameBytes] = {};
    // The last byte is held back and stays zero, so even a truncated name is terminated.
    if (gethostname(host, sizeof host - 1) != 0)
        return 0;
    // Zeroed hints allow every family and socket type, so an address can be listed more than once;
    // the choice keeps just the first of each family.
    addrinfo hints{};
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        return 0;
    std::vector<HostAddress> addresses;
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[kNumericHostBytes] = {};
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(a->ai_family, text);
    }
    freeaddrinfo(list);
    bool ipv4 = false, ipv6 = false;
    if (!QueryBindingState(ipv4, ipv6))
        return 0;
    address = ChooseLocalIpAddress(addresses, ipv4, ipv6);
    return 1;
}

} // namespace Stamp
