// The MCP server as the official client sees it: the client's own script (mcp_client/official_client.mjs)
// connects to `zarn-core mcp`, pings, lists the default and the full tool sets, calls every tool on a small
// repository without a protocol error, expands a marker of the pipeline's answer, finds a linked
// observation stale after an edit and a re-index, and, through `mcp --proxy`, gets a tool error rather than a
// dead connection once the daemon stops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/user.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The pinned client, unpacked from its lock file into the shared cache.
fs::path client_modules() {
  static fs::path modules = [] {
    platform::Command command{
        .argv = {"bash", "-c", "source scripts/deps && zarn_npm_dir third_party/mcp-client"},
        .cwd = ZARN_SOURCE_DIR};
    if (!platform::get_env("ZARN_DEPS_CACHE")) {
      if (auto home = platform::password_file_home())
        command.set_env.push_back({"ZARN_DEPS_CACHE", (*home / ".cache/zarn-deps").string()});
    }
    platform::ProcessResult result = platform::run(command, {.timeout = 600s});
    if (!result.success()) throw std::runtime_error("cannot unpack the MCP client: " + result.err);
    return fs::path(std::string(text::trim(result.out)));
  }();
  return modules;
}

TEST(OfficialMcpClient, ConnectsListsAndCallsEveryTool) {
  testing::GitRepo repo;
  repo.write("src/auth.py",
             "def validate_token(token):\n    \"\"\"True for a token the issuer could have made.\"\"\"\n"
             "    return len(token) >= 16\n");
  repo.write("src/api.py",
             "from src.auth import validate_token\n\n\ndef handle(request):\n"
             "    if not validate_token(request.token):\n        return 401\n    return 200\n");
  repo.commit("first");
  const testing::ZarnResult indexed = testing::zarn_run({.args = {"index"}, .cwd = repo.path()});
  ASSERT_EQ(indexed.status, 0) << indexed.err;

  // The script imports the client by its package name, so it runs from a folder beside the packages.
  testing::TempDir runner;
  fs::create_directory_symlink(client_modules(), runner.path() / "node_modules");
  fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "tests/e2e/mcp_client/official_client.mjs",
                runner.path() / "official_client.mjs");
  platform::ProcessResult run =
      platform::run({.argv = {"node", (runner.path() / "official_client.mjs").string(), ZARN_CORE_BINARY,
                              repo.path().string()},
                     .set_env = testing::GitRepo::environment()},
                    {.timeout = 300s});
  EXPECT_TRUE(run.success()) << run.out << run.err;
  EXPECT_THAT(run.out, ::testing::EndsWith("done\n")) << run.err;
}

}  // namespace
}  // namespace zarn
