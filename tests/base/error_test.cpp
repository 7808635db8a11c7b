#include "base/error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zarn {
namespace {

TEST(ErrorReport, LaysOutCausesByCount) {
  EXPECT_EQ(Error("alone").report(), "alone");

  Error one("inner");
  one.context("outer");
  EXPECT_EQ(one.report(), "outer\n\nCaused by:\n    inner");

  Error many("innermost\nsecond line");
  many.context("middle").context("outer");
  EXPECT_EQ(many.report(), "outer\n\nCaused by:\n    0: middle\n    1: innermost\n       second line");
}

TEST(ErrorReport, OneLineNamesTheWholeChainAndForeignExceptionsTheirText) {
  Error chained("no such file");
  chained.context("cannot read a.toml").context("loading the settings");
  EXPECT_EQ(with_causes(chained), "loading the settings: cannot read a.toml: no such file");
  EXPECT_EQ(with_causes(Error("alone")), "alone");
  EXPECT_EQ(with_causes(std::runtime_error("boom")), "boom");
}

TEST(ErrorReport, WithContextWrapsForeignExceptions) {
  try {
    with_context("reading x", [] { throw std::runtime_error("boom"); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "reading x");
    EXPECT_EQ(e.causes(), std::vector<std::string>{"boom"});
  }
}

}  // namespace
}  // namespace zarn
