// `zarn-core bulk-index` through the real program: a run killed with one repository half-done resumes with
// the repositories it had not finished.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "db/sqlite/connection.hpp"
#include "platform/file_lock.hpp"
#include "platform/process.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

std::optional<std::string> state_of(std::string_view alias) {
  const fs::path registry = fs::path(std::getenv("ZARN_HOME")) / ".zarn/registry.db";
  try {
    db::Connection connection({.path = registry, .read_only = true});
    return connection.prepare("SELECT index_state FROM repo_shards WHERE alias = ?")
        .bind_all(alias)
        .scalar_text();
  } catch (const Error&) {
    return std::nullopt;
  }
}

TEST(BulkIndexCommand, ARunKilledHalfWayResumesWhereItStopped) {
  TempDir ws;
  for (std::string_view alias : {"first", "second", "third"}) {
    ws.write(fmt::format("{}/src/lib.ts", alias), fmt::format("export function {}Entry() {{}}\n", alias));
  }
  ws.write(".zarn/workspace.json", R"({"name": "bulk", "repos": [{"alias": "first", "path": "first"},
      {"alias": "second", "path": "second"}, {"alias": "third", "path": "third"}]})");

  // Holding the second repository's index lock stops the run there, mid-way through that repository.
  fs::create_directories(ws.path() / "second/.zarn");
  std::optional<platform::FileLock> held =
      platform::FileLock::try_acquire(ws.path() / "second/.zarn/index.lock");
  ASSERT_TRUE(held);
  platform::ChildProcess run = platform::ChildProcess::spawn(
      {{ZARN_CORE_BINARY, "bulk-index", "--workspace", ws.path().string(), "--concurrency", "1"}});
  for (auto until = std::chrono::steady_clock::now() + 30s;
       state_of("second") != "indexing" && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(state_of("second"), "indexing");
  kill(run.pid(), SIGKILL);
  EXPECT_EQ(run.wait(10s).signal, SIGKILL);
  held.reset();
  EXPECT_EQ(state_of("first"), "done");
  EXPECT_EQ(state_of("third"), std::nullopt);

  testing::ZarnResult resumed =
      testing::zarn_run({.args = {"bulk-index", "--workspace", ws.path().string()}});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(resumed.out, "bulk-index: 2 indexed, 1 skipped (done), 0 failed\n");
  for (std::string_view alias : {"first", "second", "third"}) EXPECT_EQ(state_of(alias), "done") << alias;
}

}  // namespace
}  // namespace zarn
