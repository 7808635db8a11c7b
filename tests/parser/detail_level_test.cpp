#include "parser/detail_level.hpp"

#include <gtest/gtest.h>

namespace zarn::parser::skeleton {
namespace {

TEST(DetailLevel, OnlyTheTwoExactWordsLeaveTheStandardLevel) {
  EXPECT_EQ(parse_detail_level("detailed"), DetailLevel::Detailed);
  EXPECT_EQ(parse_detail_level("minimal"), DetailLevel::Minimal);
  for (std::string_view word : {"standard", "", "Minimal", "DETAILED", " minimal", "full"}) {
    EXPECT_EQ(parse_detail_level(word), DetailLevel::Standard) << word;
  }
}

}  // namespace
}  // namespace zarn::parser::skeleton
