#include "base/uuid.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zarn::uuid {
namespace {

TEST(Uuid, VersionFourTextAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = v4();
    ASSERT_EQ(id.size(), 36u);
    for (size_t at : {8, 13, 18, 23}) EXPECT_EQ(id[at], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace zarn::uuid
