// Running a parsed command: what is not built says so through the normal error report.

#include "main/dispatch.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "main/words.hpp"

namespace zarn::main {
namespace {

TEST(Words, CompareCpuWord) {
  for (std::string_view yes : {"cpu", "CPU", "cPu"}) EXPECT_TRUE(compare_cpu_word(yes)) << yes;
  for (std::string_view no : {"", "cpu ", "cpu0", "cpus", "gpu"}) EXPECT_FALSE(compare_cpu_word(no)) << no;
}

}  // namespace
}  // namespace zarn::main
