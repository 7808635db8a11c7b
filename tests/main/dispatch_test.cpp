// Running a parsed command: what is not built says so through the normal error report.

#include "main/dispatch.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "main/words.hpp"

namespace zarn::main {
namespace {

TEST(Dispatch, CommandsNotBuiltFailWithAnError) {
  try {
    run_command(Shard{});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.report(), "the `shard` command is not built yet");
  }
}

TEST(Words, CompareCpuWord) {
  for (std::string_view yes : {"cpu", "CPU", "cPu"}) EXPECT_TRUE(compare_cpu_word(yes)) << yes;
  for (std::string_view no : {"", "cpu ", "cpu0", "cpus", "gpu"}) EXPECT_FALSE(compare_cpu_word(no)) << no;
}

}  // namespace
}  // namespace zarn::main
