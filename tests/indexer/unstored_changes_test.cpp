#include "indexer/unstored_changes.hpp"

#include <gtest/gtest.h>

namespace zarn::indexer {
namespace {

using namespace std::chrono_literals;

TEST(UnstoredChanges, BacksOffUntilStoredAndCountsByRoot) {
  UnstoredChanges unstored;
  const time::Instant start{};
  unstored.failed("/repo/a.py", start);
  unstored.failed("/repo/sub/b.py", start);
  unstored.failed("/other/c.py", start);
  EXPECT_EQ(unstored.count_under("/repo"), 2U);
  EXPECT_EQ(unstored.count_under("/rep"), 0U);

  EXPECT_TRUE(unstored.take_due(start + 1s).empty());
  EXPECT_EQ(unstored.take_due(start + 2s).size(), 3U);
  EXPECT_TRUE(unstored.take_due(start + 3s).empty()) << "a retry in flight is handed out once";

  // Each failure doubles the wait, up to five minutes.
  unstored.stored("/repo/sub/b.py");
  unstored.stored("/other/c.py");
  unstored.failed("/repo/a.py", start + 2s);
  EXPECT_TRUE(unstored.take_due(start + 5s).empty());
  for (int i = 0; i < 20; ++i) unstored.failed("/repo/a.py", start);
  EXPECT_TRUE(unstored.take_due(start + 299s).empty());
  EXPECT_EQ(unstored.take_due(start + 300s), std::vector<fs::path>{"/repo/a.py"});
  EXPECT_EQ(unstored.count_under("/repo"), 1U);
  unstored.stored("/repo/a.py");
  EXPECT_EQ(unstored.count_under("/repo"), 0U);
}

}  // namespace
}  // namespace zarn::indexer
