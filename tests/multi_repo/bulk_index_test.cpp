#include "multi_repo/bulk_index.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "multi_repo/registry.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::multi_repo {
namespace {

using testing::TempDir;

// A workspace of three repositories; `broken` cannot hold an index, since its `.zarn` is a file.
struct Fixture {
  TempDir ws;
  config::LoadedWorkspace loaded;

  Fixture() {
    ws.write("lib/src/lib.ts",
             "export function zeta() {}\nfunction alpha() {}\nfunction ab() {}\nexport class Widget {}\n");
    ws.write("lib/src/lib.test.ts", "function testOnlyHelper() {}\n");
    ws.write("app/src/app.py", "def render():\n    pass\n");
    ws.write("broken/.zarn", "not a folder");
    ws.write("broken/main.py", "def main():\n    pass\n");
    ws.write(".zarn/workspace.json", R"({"name": "bulk", "repos": [{"alias": "lib", "path": "lib"},
        {"alias": "broken", "path": "broken"}, {"alias": "app", "path": "app"}]})");
    loaded = config::load_workspace(ws.path() / ".zarn/workspace.json");
  }

  std::optional<RepoShard> shard(std::string_view alias) const {
    for (RepoShard& row : list_repo_shards(*open_registry(), loaded.id)) {
      if (row.alias == alias) return row;
    }
    return std::nullopt;
  }
};

TEST(BulkIndex, IndexesWhatIsNotDoneAndRetriesAFailureOnce) {
  Fixture f;
  {
    auto registry = open_registry();
    register_workspace(*registry, f.loaded);
    set_shard_state(*registry, f.loaded.id, "app", "done", std::nullopt);
  }
  testing::LogCapture log;
  EXPECT_EQ(run_bulk_index(f.ws.path(), 0, false),
            (BulkIndexCounts{.indexed = 1, .skipped = 1, .failed = 1}));
  const std::vector<std::string> warnings = log.messages(log::Level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("bulk_index: broken attempt 1 failed (")) << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("bulk_index: broken failed: ")) << warnings[1];

  EXPECT_EQ(f.shard("broken")->index_state, "failed");
  EXPECT_FALSE(fs::exists(f.ws.path() / "app/.zarn/index.db"));  // skipped, never opened
  // Exported names first, then by name; short names and test symbols are left out.
  EXPECT_EQ(f.shard("lib")->routing_terms, "Widget zeta alpha");

  // The failure is tried again by the next run; with `force` the done ones are redone as well.
  EXPECT_EQ(run_bulk_index(f.ws.path(), 1, false),
            (BulkIndexCounts{.indexed = 0, .skipped = 2, .failed = 1}));
  EXPECT_EQ(run_bulk_index(f.ws.path(), 8, true), (BulkIndexCounts{.indexed = 2, .skipped = 0, .failed = 1}));
  EXPECT_TRUE(f.shard("app")->routing_terms.has_value());
}

TEST(BulkIndex, NeedsTheWorkspaceFile) {
  TempDir empty;
  try {
    run_bulk_index(empty.path(), 4, false);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "bulk-index requires <workspace>/.zarn/workspace.json");
  }
}

}  // namespace
}  // namespace zarn::multi_repo
