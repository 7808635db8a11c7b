#include "main/commands/daemon_target.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

Environment variables(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    return it == values.end() ? std::nullopt : std::optional(it->second);
  };
}

TEST(DaemonTarget, FollowsTheVariablesInOrder) {
  testing::TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "other");
  const fs::path other = root / "other";
  EXPECT_EQ(daemon_target_from_env(root, variables({})), utils::daemon_pipe_name(root));
  EXPECT_EQ(
      daemon_target_from_env(root, variables({{"ZARN_SOCKET", "/run/x.sock"}, {"ZARN_WORKSPACE", other}})),
      "/run/x.sock");
  EXPECT_EQ(
      daemon_target_from_env(root, variables({{"ZARN_WORKSPACE", other}, {"CLAUDE_PROJECT_DIR", root}})),
      utils::daemon_pipe_name(other));
  EXPECT_EQ(daemon_target_from_env(
                root, variables({{"ZARN_WORKSPACE", root / "missing"}, {"CLAUDE_PROJECT_DIR", other}})),
            utils::daemon_pipe_name(other))
      << "a folder that does not exist is passed over";
}

}  // namespace
}  // namespace zarn::main::commands
