// The `cap` filter: what passes whole, where a cut lands, and what the marker counts.
#include "main/commands/cap.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarn::main::commands {
namespace {

std::string marker(size_t lines, size_t tokens) {
  return "[zarn: output capped here — " + std::to_string(lines) + " more lines (~" + std::to_string(tokens) +
         " tokens) not shown. Narrow the command to see them: add a path, a tighter pattern, or `| sed -n "
         "'A,Bp'` for a range.]\n";
}

TEST(Cap, InputWithinTheBudgetPassesWholeWithoutAMarker) {
  EXPECT_EQ(capped_output("", 1), "");
  EXPECT_EQ(capped_output("abcd", 1), "abcd");
  EXPECT_EQ(capped_output("no line end at all", 400), "no line end at all");
}

TEST(Cap, ACutEndsAtTheLastLineEndBeforeTheBudget) {
  // 2 tokens are 8 bytes: "one\ntwo\n" fits, "three\nfour" (10 bytes, 2 lines) is dropped.
  EXPECT_EQ(capped_output("one\ntwo\nthree\nfour", 2), "one\ntwo\n\n" + marker(2, 2));
  // The cut falls inside "two": back to the line end after "one".
  EXPECT_EQ(capped_output("one\ntwo_long\n", 2), "one\n\n" + marker(1, 2));
}

TEST(Cap, ACutNeverSplitsACharacter) {
  // The budget of 4 bytes ends inside "é": with no line end the cut stays on the boundary before it.
  const std::string input = "abcé€x";  // 3 + 2 + 3 + 1 bytes
  EXPECT_EQ(capped_output(input, 1), "abc\n" + marker(1, 1));
}

}  // namespace
}  // namespace zarn::main::commands
