#include "daemon/periodic.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "base/error.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;

TEST(ReconcilePeriod, ReadsUnsignedSecondsOrFallsBack) {
  const std::pair<std::optional<std::string>, uint64_t> cases[] = {
      {std::nullopt, 300},
      {"0", 0},
      {"+60", 60},
      {"60", 60},
      {"-1", 300},
      {"60s", 300},
      {" 60", 300},
      {"", 300},
      {"+", 300},
      {"-", 300},
      {"18446744073709551616", 300},
      {"18446744073709551615", 18446744073709551615ull},
  };
  for (const auto& [value, secs] : cases)
    EXPECT_EQ(reconcile_period_secs(value), secs) << value.value_or("unset");
}

TEST(PeriodicTask, OverdueTicksRunOnce) {
  const time::Instant due{};
  EXPECT_EQ(next_due(due, 10s, due + 1s), due + 10s);
  EXPECT_EQ(next_due(due, 10s, due + 35s), due + 35s) << "three missed ticks give one pass, at once";
}

TEST(PeriodicTask, AFailingPassNeitherEndsTheTaskNorEscapes) {
  std::atomic<int> passes = 0;
  {
    PeriodicTask task("zarn-test", {.first_delay = 0ms, .period = 1ms}, [&](time::SystemTime) {
      ++passes;
      throw Error("the pass broke");
    });
    while (passes < 3) std::this_thread::sleep_for(1ms);
  }
  const int after_stop = passes;
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(passes, after_stop) << "dropping the task stops it";
}

}  // namespace
}  // namespace zarn::daemon
