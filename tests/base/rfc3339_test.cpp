#include "base/rfc3339.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zarn::time {
namespace {

TEST(Rfc3339, ReadsTheUtcInstant) {
  struct Case {
    std::string_view text;
    std::optional<int64_t> seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2024-01-01T00:00:00Z", 1704067200},
      {"2024-01-01t00:00:00.999999z", 1704067200},
      {"2024-01-01 12:00:00+02:00", 1704067200 + 10 * 3600},
      {"2024-01-01T10:00:00-00:30", 1704067200 + 10 * 3600 + 1800},
      {"1969-12-31T23:59:59Z", -1},
      {"2016-12-31T23:59:60Z", 1483228799},
      {"2024-02-29T00:00:00Z", 1709164800},
      // Not RFC 3339, or out of range.
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-01-01T24:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00", std::nullopt},
      {"2024-01-01T00:00:00.Z", std::nullopt},
      {"2024-01-01T00:00:00+0200", std::nullopt},
      {"2024-1-01T00:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00Z ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rfc3339_seconds(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace zarn::time
