// The platform's clock. Tests inject a fixed or advancing time; every time
// query of the platform (system time, local time, tick counts, timers) reads it.
#pragma once

#include <cstdint>
#include <optional>

namespace zq {

// Milliseconds since 1970-01-01 UTC.
std::int64_t NowUnixMs();
// Milliseconds of a monotonic counter (the tick count).
std::uint64_t MonotonicMs();

// Fixes the clock at the given time (nullopt returns to the real clock). The
// monotonic counter then advances only through AdvanceFakeClock.
void SetFakeClock(std::optional<std::int64_t> unixMs);
void AdvanceFakeClock(std::int64_t ms);
bool IsClockFaked();

// The local time zone's bias in minutes (UTC = local + bias), from $TZ.
int LocalTimeBiasMinutes(std::int64_t unixMs);

} // namespace zq
