#include "base/time.hpp"

#include <fmt/core.h>

namespace zarn::time {

namespace chrono = std::chrono;

std::string format_utc_micros(SystemTime at) {
  auto micros = chrono::floor<chrono::microseconds>(at);
  auto days = chrono::floor<chrono::days>(micros);
  chrono::year_month_day date{days};
  chrono::hh_mm_ss clock{micros - days};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     clock.subseconds().count());
}

int64_t unix_seconds(SystemTime at) {
  return chrono::floor<chrono::seconds>(at.time_since_epoch()).count();
}

int64_t unix_millis(SystemTime at) {
  return chrono::floor<chrono::milliseconds>(at.time_since_epoch()).count();
}

SystemTime from_unix_seconds(int64_t seconds) {
  return SystemTime(chrono::seconds(seconds));
}

SystemTime from_unix_millis(int64_t millis) {
  return SystemTime(chrono::duration_cast<SystemClock::duration>(chrono::milliseconds(millis)));
}

}  // namespace zarn::time
