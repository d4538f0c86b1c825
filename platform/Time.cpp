/*
 * Converts between Unix milliseconds, FILETIME ticks of 100 ns and calendar fields, and builds the
 * Windows time calls on that. Unix milliseconds are the common form: calendar conversions pass
 * through them, while shifts between local time and UTC are added to the ticks to keep their
 * precision. The current time and the zone bias come from the platform clock functions, so callers
 * share one source. Invalid arguments make the BOOL functions fail with ERROR_INVALID_PARAMETER,
 * while the void ones ignore a null pointer.
 */
#include "platform/Time.h"

#include <chrono>
#include <ctime>

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace zq {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// The first year is where FILETIME starts counting; the last is the final full year that fits with
// the top bit clear.
constexpr int kFirstFileTimeYear = 1601;
constexpr int kLastFileTimeYear = 30827;

// Rounds towards minus infinity where plain division rounds towards zero. For -1 ms and a day, a /
// b is 0; the remainder and the differing signs subtract 1, so the day is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

std::uint64_t FileTimeToUint64(const FILETIME& ft)
{
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME Uint64ToFileTime(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

FILETIME UnixMsToFileTime(std::int64_t unixMs)
{
    const std::int64_t ticks = static_cast<std::int64_t>(kFileTimeUnixEpoch) +
                               unixMs * static_cast<std::int64_t>(kFileTimeTicksPerMs);
    // A FILETIME cannot hold a time before 1601, so such times become 0 instead of wrapping to a
    // huge value.
    return Uint64ToFileTime(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

std::int64_t FileTimeToUnixMs(const FILETIME& ft)
{
    const auto ticks = static_cast<std::int64_t>(FileTimeToUint64(ft));
    // Ticks below a millisecond are lost, rounded down also before 1970, so earlier times never
    // come out later.
    return FloorDiv(ticks - static_cast<std::int64_t>(kFileTimeUnixEpoch), kFileTimeTicksPerMs);
}

// Keeps precision down to one tick: 1 second and 250 ns give 10000002 ticks after the Unix epoch.
FILETIME UnixTimespecToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    const std::int64_t ticks = static_cast<std::int64_t>(kFileTimeUnixEpoch) + seconds * 10000000 + nanoseconds / 100;
    return Uint64ToFileTime(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

SYSTEMTIME UnixMsToSystemTime(std::int64_t unixMs)
{
    using namespace std::chrono;
    const std::int64_t days = FloorDiv(unixMs, kMsPerDay);
    // Flooring the day keeps this between 0 and 86399999 for negative times too: -1 ms gives day
    // -1 and 86399999, which is 23:59:59.999 on 31 December 1969.
    const std::int64_t msOfDay = unixMs - days * kMsPerDay;
    const sys_days day{std::chrono::days{days}};
    const year_month_day ymd{day};
    const weekday wd{day};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    // The encoding counts from Sunday as 0, as SYSTEMTIME does.
    st.wDayOfWeek = static_cast<WORD>(wd.c_encoding());
    // Traced for 45296789: 12 hours, 754 minutes leaving 34, 45296 seconds leaving 56, and 789 ms,
    // so 12:34:56.789.
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return st;
}

// Ignores wDayOfWeek, which follows from the date. On failure unixMs keeps its old value.
bool SystemTimeToUnixMs(const SYSTEMTIME& st, std::int64_t& unixMs)
{
    using namespace std::chrono;
    if (st.wYear < kFirstFileTimeYear || st.wYear > kLastFileTimeYear || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    const year_month_day ymd{year{st.wYear}, month{st.wMonth}, day{st.wDay}};
    // Catches days the month does not have, such as 30 February, with leap years taken into
    // account.
    if (!ymd.ok())
        return false;
    const std::int64_t days = sys_days{ymd}.time_since_epoch().count();
    unixMs = days * kMsPerDay + st.wHour * 3600000LL + st.wMinute * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
    return true;
}

} // namespace zq

namespace {

constexpr LONG kDaylightShiftMinutes = -60;

// The bias is UTC minus local time in minutes, so -60 moves the time one hour ahead.
std::int64_t LocalUnixMs(std::int64_t utcMs) { return utcMs - zq::LocalTimeBiasMinutes(utcMs) * 60000LL; }

// A null name becomes an empty one. The parameter type accepts arrays of exactly 32 characters,
// which keeps the bound below true.
void CopyZoneName(WCHAR (&dest)[32], const char* name)
{
    zq::WideCopyBounded(dest, 32, zq::Utf8ToWide(name ? name : ""));
}

} // namespace

extern "C" {

void GetSystemTime(LPSYSTEMTIME st)
{
    if (st)
        *st = zq::UnixMsToSystemTime(zq::NowUnixMs());
}

void GetLocalTime(LPSYSTEMTIME st)
{
    if (st)
        *st = zq::UnixMsToSystemTime(LocalUnixMs(zq::NowUnixMs()));
}

void GetSystemTimeAsFileTime(LPFILETIME ft)
{
    if (ft)
        *ft = zq::UnixMsToFileTime(zq::NowUnixMs());
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    // FILETIME values with the top bit set are invalid.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000u))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *st = zq::UnixMsToSystemTime(zq::FileTimeToUnixMs(*ft));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    std::int64_t unixMs = 0;
    if (!st || !ft || !zq::SystemTimeToUnixMs(*st, unixMs))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *ft = zq::UnixMsToFileTime(unixMs);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local)
{
    if (!ft || !local)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Milliseconds serve just to find the bias; the shift is applied to the ticks, so the part
    // below a millisecond survives. A bias of -60 adds 36000000000 ticks.
    const std::int64_t utcMs = zq::FileTimeToUnixMs(*ft);
    const std::uint64_t ticks = zq::FileTimeToUint64(*ft);
    const std::int64_t shift = -static_cast<std::int64_t>(zq::LocalTimeBiasMinutes(utcMs)) * 60 * 10000000;
    *local = zq::Uint64ToFileTime(static_cast<std::uint64_t>(static_cast<std::int64_t>(ticks) + shift));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft)
{
    if (!local || !ft)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::int64_t localMs = zq::FileTimeToUnixMs(*local);
    const std::uint64_t ticks = zq::FileTimeToUint64(*local);
    // The bias at the local time read as UTC is right except within the hour of a change.
    const std::int64_t shift = static_cast<std::int64_t>(zq::LocalTimeBiasMinutes(localMs)) * 60 * 10000000;
    *ft = zq::Uint64ToFileTime(static_cast<std::uint64_t>(static_cast<std::int64_t>(ticks) + shift));
    return TRUE;
}

// The cast keeps the low 32 bits, so the count starts again at 0 after about 49.7 days. Unsigned
// differences stay right across one such wrap.
DWORD GetTickCount() { return static_cast<DWORD>(zq::MonotonicMs()); }

ULONGLONG GetTickCount64() { return zq::MonotonicMs(); }

DWORD timeGetTime() { return static_cast<DWORD>(zq::MonotonicMs()); }

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz)
{
    if (!tz)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, static_cast<DWORD>(TIME_ZONE_ID_INVALID));
    *tz = TIME_ZONE_INFORMATION{};
    const std::int64_t now = zq::NowUnixMs();
    const std::time_t t = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // Fills tzname and daylight, which are read below.
    tzset();
    CopyZoneName(tz->StandardName, tzname[0]);
    CopyZoneName(tz->DaylightName, tzname[1]);
    const LONG current = zq::LocalTimeBiasMinutes(now);
    if (local.tm_isdst > 0) {
        // The bias in force includes the summer shift, which is taken out here: -120 in summer
        // gives Bias -60 and DaylightBias -60, whose sum is -120 again.
        tz->Bias = current - kDaylightShiftMinutes;
        tz->DaylightBias = kDaylightShiftMinutes;
        return TIME_ZONE_ID_DAYLIGHT;
    }
    tz->Bias = current;
    // daylight tells whether the zone has summer time at all, not whether it applies now.
    return daylight ? TIME_ZONE_ID_STANDARD : TIME_ZONE_ID_UNKNOWN;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // A faked clock must drive this counter too. Milliseconds times 1000 give microseconds, the
    // unit of the real branch and of the frequency.
    if (zq::IsClockFaked()) {
        count->QuadPart = static_cast<LONGLONG>(zq::MonotonicMs() * 1000);
        return TRUE;
    }
    using namespace std::chrono;
    count->QuadPart = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return TRUE;
}

// Must match the unit of QueryPerformanceCounter: a difference of 2500000 counts divided by this
// is 2.5 seconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    frequency->QuadPart = 1000000;
    return TRUE;
}

} // extern "C"
