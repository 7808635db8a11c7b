// The repository fixture itself: the commits it makes are the same on every run.

#include "support/git_repo.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"

namespace zarn::testing {
namespace {

TEST(GitRepoFixture, CommitsReproduciblyAndBranches) {
  GitRepo a, b;
  for (const GitRepo* repo : {&a, &b}) repo->write("src/main.py", "print('hi')\n");
  std::string first = a.commit("first");
  EXPECT_EQ(first, b.commit("first"));
  EXPECT_EQ(first.size(), 40u);

  a.branch("feature");
  a.checkout("feature");
  a.write("src/more.py", "x = 1\n");
  std::string second = a.commit("second");
  EXPECT_NE(second, first);
  EXPECT_EQ(a.git({"log", "--format=%an <%ae>", "-1"}), "Zarn Test <test@zarn.invalid>\n");
  a.checkout("main");
  EXPECT_FALSE(fs::exists(a.path() / "src/more.py"));
  EXPECT_THROW(a.checkout("no-such-branch"), Error);
}

}  // namespace
}  // namespace zarn::testing
