/*
 * Checks system and local time, time zone data, conversions between calendar records and file
 * times, and the tick counters. Scoped objects fix the clock and the TZ variable, which makes
 * exact values possible, and the clock moves only when a test advances it. File times count units
 * of 100 ns from the start of 1601, while the samples are milliseconds from 1970, so the round
 * trips cover both scales and dates before 1970.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "platform/Time.h"
#include "tests/support/TestSupport.h"

namespace {

// 2024-03-05 07:08:09.010 UTC, a Tuesday.
constexpr std::int64_t kSampleMs = 1709622489010;

// Holds the clock at a given time for its own lifetime, so the real clock returns even when an
// ASSERT leaves the test early.
class FakeClock {
public:
    explicit FakeClock(std::int64_t ms) { zq::SetFakeClock(ms); }
    ~FakeClock() { zq::SetFakeClock(std::nullopt); }
};

class ScopedTz {
public:
    // The variable is set while env_ is constructed, before the body runs, so tzset already reads
    // the new zone.
    explicit ScopedTz(const char* tz) : env_("TZ", tz) { tzset(); }
    ~ScopedTz() { tzset(); }

private:
    zq::test::ScopedEnv env_;
};

// The weekday isn't compared here, so a test that cares about it checks it separately.
void ExpectTime(const SYSTEMTIME& st, int y, int mo, int d, int h, int mi, int s, int ms)
{
    EXPECT_EQ(st.wYear, y);
    EXPECT_EQ(st.wMonth, mo);
    EXPECT_EQ(st.wDay, d);
    EXPECT_EQ(st.wHour, h);
    EXPECT_EQ(st.wMinute, mi);
    EXPECT_EQ(st.wSecond, s);
    EXPECT_EQ(st.wMilliseconds, ms);
}

TEST(Time, SystemAndLocalTimeFollowTheClockAndZone)
{
    FakeClock clock(kSampleMs);
    ScopedTz tz("JST-9");
    SYSTEMTIME st{};
    GetSystemTime(&st);
    ExpectTime(st, 2024, 3, 5, 7, 8, 9, 10);
    EXPECT_EQ(st.wDayOfWeek, 2);
    GetLocalTime(&st);
    // In TZ notation a negative offset lies east of Greenwich, so "JST-9" is nine hours ahead: 7 +
    // 9 = 16.
    ExpectTime(st, 2024, 3, 5, 16, 8, 9, 10);

    TIME_ZONE_INFORMATION info{};
    EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
    // Bias is UTC minus local time in minutes, hence -9 * 60 = -540.
    EXPECT_EQ(info.Bias, -540);
}

TEST(Time, DaylightZoneReportsStandardBiasAndDaylightShift)
{
    // 2024-07-01 12:00 UTC: New York is on daylight time (UTC-4).
    FakeClock clock(1719835200000);
    ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
    TIME_ZONE_INFORMATION info{};
    EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_DAYLIGHT));
    // Bias stays at the standard 5 * 60 = 300 even in summer. The daylight shift of -60 brings it
    // to 240 minutes, so 12:00 UTC reads as 8:00.
    EXPECT_EQ(info.Bias, 300);
    EXPECT_EQ(info.DaylightBias, -60);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, 8);
}

TEST(Time, FileTimeRoundTripsAndKnownValues)
{
    // The third field is the weekday. It is 0 although that day was a Thursday, so the conversion
    // must ignore it.
    SYSTEMTIME epoch{1970, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    EXPECT_EQ(zq::FileTimeToUint64(ft), zq::kFileTimeUnixEpoch);

    SYSTEMTIME first{1601, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&first, &ft));
    EXPECT_EQ(zq::FileTimeToUint64(ft), 0u);

    // The samples include a leap day and, with -1000, a moment before 1970, where the value is
    // negative.
    const std::int64_t samples[] = {kSampleMs, 0, 951782400000 /* 2000-02-29 */, -1000, 4102444799999};
    for (std::int64_t ms : samples) {
        FILETIME f = zq::UnixMsToFileTime(ms);
        EXPECT_EQ(zq::FileTimeToUnixMs(f), ms);
        SYSTEMTIME s{};
        ASSERT_TRUE(FileTimeToSystemTime(&f, &s));
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&s, &back));
        EXPECT_EQ(zq::FileTimeToUint64(back), zq::FileTimeToUint64(f)) << ms;
    }
    // One second is 10,000,000 units and 500 ns are 5 more.
    EXPECT_EQ(zq::FileTimeToUint64(zq::UnixTimespecToFileTime(1, 500)), zq::kFileTimeUnixEpoch + 10000005);
}

TEST(Time, InvalidRecordsAreRefused)
{
    // Each record breaks one limit: 29 February in a common year, month 13, hour 24, minute 60,
    // millisecond 1000, a year before 1601, and month 0.
    const SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0},
        {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {2024, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const auto& st : bad) {
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    // The top bit of the high half is set, which makes the 64-bit value negative when read as
    // signed.
    FILETIME negative{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(Time, LocalFileTimeShiftsByTheBias)
{
    ScopedTz tz("JST-9");
    FILETIME utc = zq::UnixMsToFileTime(kSampleMs);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(zq::FileTimeToUnixMs(local), kSampleMs + 9 * 3600000LL);
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(zq::FileTimeToUint64(back), zq::FileTimeToUint64(utc));
}

TEST(Time, TickCountsAndCounterAdvanceWithTheClock)
{
    FakeClock clock(kSampleMs);
    const DWORD tick = GetTickCount();
    const ULONGLONG tick64 = GetTickCount64();
    const DWORD mm = timeGetTime();
    LARGE_INTEGER before{}, after{}, freq{};
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    zq::AdvanceFakeClock(250);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(GetTickCount() - tick, 250u);
    EXPECT_EQ(GetTickCount64() - tick64, 250u);
    EXPECT_EQ(timeGetTime() - mm, 250u);
    // Counter ticks are turned into milliseconds, multiplying before dividing so that the integer
    // division doesn't lose the fraction.
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / freq.QuadPart, 250);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    // The sample time ends in 10 ms, so advancing by 250 gives 260.
    EXPECT_EQ(st.wMilliseconds, 260);
}

} // namespace
