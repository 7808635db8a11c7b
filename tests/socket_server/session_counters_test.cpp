#include "socket_server/prompt/session_counters.hpp"

#include <gtest/gtest.h>

namespace zarn::socket_server {
namespace {

TEST(SessionCountersTest, AFullMapForgetsTheSessionTouchedLongestAgo) {
  SessionCounters counters(2);
  counters.increment("a");
  counters.increment("b");
  counters.increment("a");
  counters.increment("c");  // "b" was touched longest ago
  EXPECT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters.get("a"), 2u);
  EXPECT_EQ(counters.get("b"), 0u);
  EXPECT_EQ(counters.get("c"), 1u);
  counters.erase("a");
  counters.erase("missing");
  EXPECT_EQ(counters.get("a"), 0u);
  EXPECT_EQ(counters.size(), 1u);
}

}  // namespace
}  // namespace zarn::socket_server
