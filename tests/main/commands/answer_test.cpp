#include "main/commands/answer.hpp"

#include <gtest/gtest.h>

namespace zarn::main::commands {
namespace {

TEST(Answer, ExtensionPatternsIgnoreStarsDotsAndCase) {
  const std::vector<std::string> patterns = {"*.TS", "py"};
  EXPECT_TRUE(extension_matches_any(patterns, "src/a.ts"));
  EXPECT_TRUE(extension_matches_any(patterns, "x.PY"));
  EXPECT_FALSE(extension_matches_any(patterns, "a.tsx"));
  EXPECT_FALSE(extension_matches_any({}, "a.ts"));
}

}  // namespace
}  // namespace zarn::main::commands
