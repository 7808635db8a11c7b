#include "base/time.hpp"

#include <gtest/gtest.h>

namespace zarn::time {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(Time, FormatsUtcWithMicroseconds) {
  EXPECT_EQ(format_utc_micros(SystemTime{}), "1970-01-01T00:00:00.000000Z");
  // A leap day, and nanoseconds truncated rather than rounded up into the next second.
  SystemTime leap = from_unix_seconds(1709251199) + nanoseconds(999'999'999);
  EXPECT_EQ(format_utc_micros(leap), "2024-02-29T23:59:59.999999Z");
  // Before 1970 the parts still count forwards from the start of the day.
  EXPECT_EQ(format_utc_micros(SystemTime{} - microseconds(1)), "1969-12-31T23:59:59.999999Z");
}

TEST(Time, UnixStampsRoundTowardsThePast) {
  EXPECT_EQ(unix_seconds(SystemTime(milliseconds(1'500))), 1);
  EXPECT_EQ(unix_seconds(SystemTime(milliseconds(-1))), -1);
  EXPECT_EQ(from_unix_seconds(-2), SystemTime(seconds(-2)));
}

}  // namespace
}  // namespace zarn::time
