#include "utils/git.hpp"

#include <gtest/gtest.h>

#include "support/git_repo.hpp"

namespace zarn::utils {
namespace {

TEST(GitCommand, RunsGitInTheCallersFolder) {
  testing::GitRepo repo;
  repo.write("a.txt", "x\n");
  repo.commit("first");
  platform::Command command = git_command();
  command.argv.insert(command.argv.end(), {"config", "--get", "core.bare"});
  command.cwd = repo.path();
  for (auto& variable : testing::GitRepo::environment()) command.set_env.push_back(variable);
  platform::ProcessResult result = platform::run(command);
  EXPECT_TRUE(result.success()) << result.err;
  EXPECT_EQ(result.out, "false\n");
}

}  // namespace
}  // namespace zarn::utils
