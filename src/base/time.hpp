#pragma once
// Clocks and time stamps. Wall-clock time is `SystemTime` (what log lines and stored stamps show);
// deadlines and durations use the steady clock. Code that runs periodic passes takes `now` as an argument
// instead of reading a clock, so tests control time. Any thread.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

namespace zarn::time {

using SystemClock = std::chrono::system_clock;
using SystemTime = SystemClock::time_point;
using SteadyClock = std::chrono::steady_clock;
using Instant = SteadyClock::time_point;

// "YYYY-MM-DDTHH:MM:SS.ffffffZ" in UTC, microseconds truncated (also before 1970).
std::string format_utc_micros(SystemTime at);
// "YYYY-MM-DDTHH:MM:SS+00:00" in UTC, with a fraction of 3, 6 or 9 digits only when it is not zero: the
// stamps of the index's own records.
std::string format_rfc3339_utc(SystemTime at);

// Whole seconds since 1970-01-01 UTC, rounded towards the past.
int64_t unix_seconds(SystemTime at);
SystemTime from_unix_seconds(int64_t seconds);

// Sleeps for `duration` or until `stop` is requested; false when the stop came first.
bool sleep_unless_stopped(const std::stop_token& stop, SteadyClock::duration duration);

}  // namespace zarn::time
