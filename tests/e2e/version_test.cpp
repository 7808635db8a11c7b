#include <gtest/gtest.h>

#include "support/zarn_run.hpp"

namespace zarn::testing {
namespace {

TEST(Version, PrintsTheProgramAndItsVersion) {
  ZarnResult r = zarn_run({.args = {"--version"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zarn-core 3.2.0\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace zarn::testing
