// Time queries of the platform, all read from the injectable clock
// (platform/Clock.h), and the conversions between FILETIME, SYSTEMTIME and
// Unix time.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace zq {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
inline constexpr std::uint64_t kFileTimeTicksPerMs = 10000;

std::uint64_t FileTimeToUint64(const FILETIME& ft);
FILETIME Uint64ToFileTime(std::uint64_t ticks);
// Milliseconds since 1970 (negative before it) <-> FILETIME.
FILETIME UnixMsToFileTime(std::int64_t unixMs);
std::int64_t FileTimeToUnixMs(const FILETIME& ft);
// Seconds plus nanoseconds (as in struct timespec) -> FILETIME.
FILETIME UnixTimespecToFileTime(std::int64_t seconds, std::int64_t nanoseconds);
// Calendar record (UTC) of a Unix time, and back; false for a record whose
// fields are out of range.
SYSTEMTIME UnixMsToSystemTime(std::int64_t unixMs);
bool SystemTimeToUnixMs(const SYSTEMTIME& st, std::int64_t& unixMs);

} // namespace zq

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFF

extern "C" {
void GetSystemTime(LPSYSTEMTIME st);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// The bias is the current one of $TZ (daylight saving included); the answer
// says which of the two applies now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz);
// A counter of microseconds: frequency 1,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
}
