#include "daemon/watch_loop.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "db/graph_db/graph_db.hpp"
#include "indexer/indexer.hpp"
#include "indexer/sync_file.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn::daemon {
namespace {

using indexer::watcher::WatchEvent;
using testing::TempDir;

struct Repo {
  TempDir dir;
  fs::path root = fs::canonical(dir.path());
  std::shared_ptr<db::GraphDb> db =
      std::make_shared<db::GraphDb>(db::GraphDb::connect(utils::index_db_path(root)));
  socket_server::SharedRepos repos =
      std::make_shared<socket_server::Locked<std::vector<socket_server::ServedRepo>>>(
          std::vector<socket_server::ServedRepo>{{"app", root, db}});

  // change_type, new_hash is null, for every row in order
  std::vector<std::pair<std::string, bool>> rows() const {
    std::vector<std::pair<std::string, bool>> out;
    auto statement = db->connection()->prepare(
        "SELECT change_type, new_hash IS NULL, repo_alias FROM file_changes ORDER BY id");
    while (statement.step()) out.emplace_back(statement.text(0), statement.integer(1) != 0);
    return out;
  }
  int64_t nodes_in(std::string_view file) const {
    return db->connection()
        ->prepare("SELECT COUNT(*) FROM nodes WHERE file_path = ?")
        .bind_all(file)
        .scalar_integer()
        .value_or(0);
  }
};

TEST(WatchLoop, SingleChangesAreRecordedAndSynced) {
  Repo repo;
  const WatchLoopContext context{.repos = repo.repos, .watcher_for = [](const fs::path&) { return nullptr; }};
  auto single = [&](const fs::path& path) {
    handle_watch_event(context, {"app", repo.root, WatchEvent{WatchEvent::Kind::single_file, {path}}});
  };
  const fs::path file = repo.dir.write("a.py", "def one():\n    return 1\n");
  single(file);
  single(file);  // saved again, unchanged
  repo.dir.write("a.py", "def two():\n    return 2\n");
  single(file);
  single(repo.dir.write(".zarn/notes.txt", "x"));
  fs::remove(file);
  single(file);
  EXPECT_EQ(repo.rows(), (std::vector<std::pair<std::string, bool>>{
                             {"created", false}, {"modified", false}, {"modified", true}}));
  EXPECT_EQ(repo.nodes_in("a.py"), 0);

  // The change's id reaches the sync, which stores the symbol differences against it.
  repo.dir.write("b.py", "def three():\n    return 3\n");
  single(repo.root / "b.py");
  repo.dir.write("b.py", "def three():\n    return 3\n\ndef four():\n    return 4\n");
  single(repo.root / "b.py");
  EXPECT_GT(repo.db->connection()->prepare("SELECT COUNT(*) FROM ast_diffs").scalar_integer().value_or(0), 0);
}

TEST(WatchLoop, BatchesSyncWithoutRecordsAndFoldersGoToTheWatcher) {
  Repo repo;
  fs::create_directories(repo.root / "pkg");
  const WatchLoopContext context{.repos = repo.repos, .watcher_for = [](const fs::path&) { return nullptr; }};
  handle_watch_event(context, {"app", repo.root,
                               WatchEvent{WatchEvent::Kind::batch,
                                          {repo.dir.write("x.py", "def x():\n    pass\n"), repo.root / "pkg",
                                           repo.dir.write("y.py", "def y():\n    pass\n")}}});
  EXPECT_TRUE(repo.rows().empty());
  EXPECT_EQ(repo.nodes_in("x.py"), 1);
  EXPECT_EQ(repo.nodes_in("y.py"), 1);
}

TEST(WatchLoop, AChangeFollowsTheHandleNowServed) {
  Repo repo;
  auto fresh = std::make_shared<db::GraphDb>(db::GraphDb::connect(repo.root / ".zarn/other.db"));
  repo.repos->replace({{"app", repo.root, fresh}});
  const WatchLoopContext context{.repos = repo.repos, .watcher_for = [](const fs::path&) { return nullptr; }};
  handle_watch_event(
      context, {"app", repo.root,
                WatchEvent{WatchEvent::Kind::single_file, {repo.dir.write("z.py", "def z():\n    pass\n")}}});
  EXPECT_EQ(repo.nodes_in("z.py"), 0);
  EXPECT_EQ(
      fresh->connection()->prepare("SELECT COUNT(*) FROM nodes WHERE file_path = 'z.py'").scalar_integer(),
      1);
}

// The primary's switch decides for every served repository, whatever the repository's own `zarn.toml` says.
TEST(WatchLoop, SecretFilesFollowThePrimarySwitch) {
  for (const bool primary_filters : {true, false}) {
    Repo repo;
    repo.dir.write(".zarn/zarn.toml", fmt::format("filter_secrets = {}\n", !primary_filters));
    const WatchLoopContext context{.repos = repo.repos,
                                   .watcher_for = [](const fs::path&) { return nullptr; },
                                   .filter_secrets = primary_filters};
    const fs::path secret = repo.dir.write("secrets.py", "def token():\n    return 1\n");
    handle_watch_event(context, {"app", repo.root, WatchEvent{WatchEvent::Kind::single_file, {secret}}});
    handle_watch_event(context, {"app", repo.root,
                                 WatchEvent{WatchEvent::Kind::batch,
                                            {repo.dir.write("config/secret.py", "def key():\n    pass\n"),
                                             repo.dir.write("plain.py", "def plain():\n    pass\n")}}});
    EXPECT_EQ(repo.nodes_in("secrets.py"), primary_filters ? 0 : 1) << primary_filters;
    EXPECT_EQ(repo.nodes_in("config/secret.py"), primary_filters ? 0 : 1) << primary_filters;
    EXPECT_EQ(repo.nodes_in("plain.py"), 1);
  }
}

}  // namespace
}  // namespace zarn::daemon
