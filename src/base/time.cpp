#include "base/time.hpp"

#include <fmt/core.h>

#include <condition_variable>
#include <mutex>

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

std::string format_rfc3339_utc(SystemTime at) {
  auto nanos = chrono::floor<chrono::nanoseconds>(at);
  auto days = chrono::floor<chrono::days>(nanos);
  chrono::year_month_day date{days};
  chrono::hh_mm_ss clock{nanos - days};
  const int64_t fraction = clock.subseconds().count();
  std::string decimals;
  if (fraction % 1'000'000 == 0 && fraction != 0) {
    decimals = fmt::format(".{:03}", fraction / 1'000'000);
  } else if (fraction % 1'000 == 0 && fraction != 0) {
    decimals = fmt::format(".{:06}", fraction / 1'000);
  } else if (fraction != 0) {
    decimals = fmt::format(".{:09}", fraction);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(), decimals);
}

int64_t unix_seconds(SystemTime at) {
  return chrono::floor<chrono::seconds>(at.time_since_epoch()).count();
}

SystemTime from_unix_seconds(int64_t seconds) {
  return SystemTime(chrono::seconds(seconds));
}

bool sleep_unless_stopped(const std::stop_token& stop, SteadyClock::duration duration) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace zarn::time
