#include "stamp/StampEnvironment.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Identity.h"
#include "platform/WideString.h"

namespace Stamp {
namespace {

constexpr std::size_t kHostNameBytes = 1026;
constexpr std::size_t kNumericHostBytes = 66;

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Default short date and long time forms of the locales this machine knows.
struct LocaleFormat {
    LCID locale;
    DateOrder order;
    const char* separator;
    bool padDayMonth;
    bool twelveHour; // "h:mm:ss AM" instead of "HH:mm:ss"
    bool padHour;
};

const LocaleFormat kFormats[] = {
    {0x0409, DateOrder::MonthDayYear, "/", false, true, false},  // English (United States)
    {0x0809, DateOrder::DayMonthYear, "/", true, false, true},   // English (United Kingdom)
    {0x0407, DateOrder::DayMonthYear, ".", true, false, true},   // German
    {0x040C, DateOrder::DayMonthYear, "/", true, false, true},   // French
    {0x0410, DateOrder::DayMonthYear, "/", true, false, true},   // Italian
    {0x0C0A, DateOrder::DayMonthYear, "/", true, false, true},   // Spanish
    {0x0413, DateOrder::DayMonthYear, "-", false, false, true},  // Dutch
    {0x0411, DateOrder::YearMonthDay, "/", true, false, false},  // Japanese
    {0x0804, DateOrder::YearMonthDay, "/", false, false, false}, // Chinese (Simplified)
};

const LocaleFormat* FindFormat(LCID locale)
{
    // The user's default locale of this machine is English (United States).
    const LCID wanted = (locale == kLocaleUserDefault || locale == 0x800) ? 0x0409 : (locale & 0xFFFF);
    for (const LocaleFormat& f : kFormats)
        if (f.locale == wanted)
            return &f;
    return nullptr;
}

bool ValidDate(const SYSTEMTIME& t)
{
    return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31;
}

bool ValidTime(const SYSTEMTIME& t)
{
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

bool IsLoopbackInterface(const ifaddrs* a)
{
    return a->ifa_flags & IFF_LOOPBACK;
}

// Whether IPv4 and IPv6 are bound to an adapter of this host.
bool QueryBindingState(bool& ipv4, bool& ipv6)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    ipv4 = ipv6 = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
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
    name = zq::CurrentUserName();
    return !name.empty();
}

bool QueryComputerName(std::u16string& name)
{
    name = zq::ComputerName();
    return !name.empty();
}

SYSTEMTIME LocalNow()
{
    const std::int64_t utcMs = zq::NowUnixMs();
    const std::int64_t localMs = utcMs - static_cast<std::int64_t>(zq::LocalTimeBiasMinutes(utcMs)) * 60000;
    using namespace std::chrono;
    const sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(localMs)));
    const year_month_day ymd(day);
    const std::int64_t msOfDay = localMs - duration_cast<milliseconds>(day.time_since_epoch()).count();
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    t.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    t.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    t.wDayOfWeek = static_cast<WORD>(weekday(day).c_encoding());
    t.wHour = static_cast<WORD>(msOfDay / 3600000);
    t.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    t.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    t.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return t;
}

bool FormatLocaleDate(LCID locale, const SYSTEMTIME& time, std::u16string& text)
{
    const LocaleFormat* f = FindFormat(locale);
    if (!f || !ValidDate(time))
        return false;
    char day[8], month[8], year[8];
    std::snprintf(day, sizeof day, f->padDayMonth ? "%02u" : "%u", time.wDay);
    std::snprintf(month, sizeof month, f->padDayMonth ? "%02u" : "%u", time.wMonth);
    std::snprintf(year, sizeof year, "%04u", time.wYear);
    const std::string s = f->separator;
    std::string out;
    switch (f->order) {
    case DateOrder::MonthDayYear: out = month + s + day + s + year; break;
    case DateOrder::DayMonthYear: out = day + s + month + s + year; break;
    case DateOrder::YearMonthDay: out = year + s + month + s + day; break;
    }
    text = zq::Utf8ToWide(out);
    return true;
}

bool FormatLocaleTime(LCID locale, const SYSTEMTIME& time, std::u16string& text)
{
    const LocaleFormat* f = FindFormat(locale);
    if (!f || !ValidTime(time))
        return false;
    char buffer[32];
    if (f->twelveHour) {
        const unsigned hour = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
        std::snprintf(buffer, sizeof buffer, "%u:%02u:%02u %s", hour, time.wMinute, time.wSecond,
                      time.wHour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(buffer, sizeof buffer, f->padHour ? "%02u:%02u:%02u" : "%u:%02u:%02u", time.wHour,
                      time.wMinute, time.wSecond);
    }
    text = zq::Utf8ToWide(buffer);
    return true;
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
    if (gethostname(host, sizeof host - 1) != 0)
        return 0;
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
