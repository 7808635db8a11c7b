#include "verify/head_versions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/git_repo.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(HeadVersions, AnswersFollowTheRequestsPastMissingOnes) {
  testing::GitRepo repo;
  repo.write("a.ts", "export function parse_header() {}\n");
  repo.write("c.ts", "");
  repo.commit("first");
  repo.write("b.ts", "export function formatRow() {}\n");
  repo.git({"add", "b.ts"});
  const HeadVersions head =
      read_head_versions(repo.path(), {"a.ts", "b.ts", "c.ts", "nowhere.ts", "x\ny.ts"});
  EXPECT_THAT(head, ElementsAre(Pair("a.ts", "export function parse_header() {}\n"), Pair("c.ts", "")));
}

TEST(HeadVersions, NothingWithoutGit) {
  testing::TempDir dir;
  EXPECT_TRUE(read_head_versions(dir.path(), {"a.ts"}).empty());
}

}  // namespace
}  // namespace zarn::verify
