/*
 * Time queries look first at one fake time shared by the process under a mutex, and read the
 * system clocks only when none is set. While it is set, wall time and the monotonic count stand
 * still and move together through AdvanceFakeClock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace zq {
namespace {

std::mutex g_mutex;
std::optional<std::int64_t> g_fakeNow;
std::uint64_t g_fakeMonotonic = 0;

} // namespace

std::int64_t NowUnixMs()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_fakeNow)
            return *g_fakeNow;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint64_t MonotonicMs()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_fakeNow)
            return g_fakeMonotonic;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetFakeClock(std::optional<std::int64_t> unixMs)
{
    std::lock_guard lock(g_mutex);
    g_fakeNow = unixMs;
    // Runs on every call, so ticks counted under an earlier fake time do not carry over.
    g_fakeMonotonic = 1000;
}

void AdvanceFakeClock(std::int64_t ms)
{
    std::lock_guard lock(g_mutex);
    if (g_fakeNow) {
        *g_fakeNow += ms;
        g_fakeMonotonic += static_cast<std::uint64_t>(ms);
    }
}

bool IsClockFaked()
{
    std::lock_guard lock(g_mutex);
    return g_fakeNow.has_value();
}

int LocalTimeBiasMinutes(std::int64_t unixMs)
{
    std::time_t t = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff counts seconds east of UTC and the bias has the opposite sign: two hours east is
    // 7200, giving -120.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

} // namespace zq
