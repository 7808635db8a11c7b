#include "multi_repo/registry.hpp"

#include <gtest/gtest.h>

#include "db/sqlite/connection.hpp"
#include "support/env_override.hpp"
#include "support/sandbox.hpp"

namespace zarn::multi_repo {
namespace {

using testing::TempDir;

constexpr std::string_view kId = "ws-0123456789abcdef";

config::LoadedWorkspace workspace_of(const fs::path& root, std::string name) {
  config::LoadedWorkspace ws{std::string(kId), std::move(name), (root / "ws.json").string(), {}};
  ws.repos.push_back({"api", root / "api", root / "api/.zarn/index.db", {}, "provider"});
  ws.repos.push_back({"web", root / "web", root / "web/.zarn/index.db", {"typescript", "css"}, "consumer"});
  return ws;
}

CrossRepoEdge link(std::string source, std::string target, std::string fqn = "api::get") {
  return {std::string(kId),
          std::move(source),
          "client.ts::call",
          std::move(target),
          std::move(fqn),
          "http_route",
          0.8F};
}

TEST(Registry, LivesUnderTheHomeAndUpgradesAnOldFileOnce) {
  TempDir dir;
  testing::EnvOverride home("ZARN_HOME", dir.path().string());
  EXPECT_EQ(registry_path(), dir.path() / ".zarn/registry.db");

  // A registry from before routing terms: no version row, no column.
  fs::create_directories(dir.path() / ".zarn");
  {
    db::Connection old({.path = registry_path()});
    old.execute(
        "CREATE TABLE repo_shards (workspace_id TEXT NOT NULL, alias TEXT NOT NULL, shard_id INTEGER NOT "
        "NULL "
        "DEFAULT 0, shard_endpoint TEXT, status TEXT NOT NULL DEFAULT 'active', last_indexed_sha TEXT, "
        "index_state TEXT NOT NULL DEFAULT 'queued', PRIMARY KEY (workspace_id, alias))");
  }
  open_registry();
  auto pool = open_registry();
  auto lease = pool->acquire();
  EXPECT_NO_THROW(lease->prepare("SELECT routing_terms FROM repo_shards").step());
  EXPECT_EQ(lease->prepare("SELECT group_concat(value) FROM registry_meta").scalar_text(), "3");
}

TEST(Registry, RegisteringAgainKeepsTheFirstStampAndUpdatesTheRest) {
  TempDir dir;
  auto pool = open_registry_at(dir.path() / "r/registry.db");
  config::LoadedWorkspace ws = workspace_of(dir.path(), "first");
  register_workspace(*pool, ws);
  auto lease = pool->acquire();
  lease->execute("UPDATE workspaces SET created_at = 7");

  ws.name = "second";
  ws.repos[0].repo_path = dir.path() / "moved";
  ws.repos[0].index_db_path = dir.path() / "moved/.zarn/index.db";
  register_workspace(*pool, ws);

  auto row = lease->prepare("SELECT name, created_at FROM workspaces");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), "second");
  EXPECT_EQ(row.integer(1), 7);
  auto repos = lease->prepare(
      "SELECT alias, repo_path, index_db_path, languages, role FROM workspace_repos "
      "ORDER BY alias");
  ASSERT_TRUE(repos.step());
  EXPECT_EQ(repos.text(1), (dir.path() / "moved").string());
  EXPECT_EQ(repos.text(2), (dir.path() / "moved/.zarn/index.db").string());
  EXPECT_EQ(repos.text(3), "[]");
  ASSERT_TRUE(repos.step());
  EXPECT_EQ(repos.text(3), R"(["typescript","css"])");
  EXPECT_EQ(repos.text(4), "consumer");
  EXPECT_FALSE(repos.step());
}

TEST(Registry, ShardStateKeepsAStoredCommitUnlessGivenOne) {
  TempDir dir;
  auto pool = open_registry_at(dir.path() / "registry.db");
  register_workspace(*pool, workspace_of(dir.path(), "w"));
  set_routing_terms(*pool, kId, "web", "render");
  set_shard_state(*pool, kId, "api", "indexing", std::string("abc123"));
  set_shard_state(*pool, kId, "api", "done", std::nullopt);

  std::vector<RepoShard> shards = list_repo_shards(*pool, kId);
  ASSERT_EQ(shards.size(), 2u);
  EXPECT_EQ(shards[0].alias, "api");
  EXPECT_EQ(shards[0].index_state, "done");
  EXPECT_EQ(shards[0].last_indexed_sha, "abc123");
  EXPECT_EQ(shards[0].routing_terms, std::nullopt);
  EXPECT_EQ(shards[1].index_state, "queued");
  EXPECT_EQ(shards[1].status, "active");
  EXPECT_EQ(shards[1].routing_terms, "render");

  set_shard_state(*pool, kId, "api", "done", std::string("def456"));
  EXPECT_EQ(list_repo_shards(*pool, kId)[0].last_indexed_sha, "def456");
  EXPECT_TRUE(list_repo_shards(*pool, "ws-other").empty());
}

TEST(Registry, LinksAreStoredOnceAndFoundFromEitherEnd) {
  TempDir dir;
  auto pool = open_registry_at(dir.path() / "registry.db");
  register_workspace(*pool, workspace_of(dir.path(), "w"));
  insert_cross_repo_edge(*pool, link("web", "api"));
  insert_cross_repo_edge(*pool, link("web", "api"));
  EXPECT_EQ(count_cross_repo_edges(*pool, kId), 1);
  EXPECT_EQ(insert_cross_repo_edges(*pool, {link("web", "api"), link("api", "db"), link("cli", "api")}), 2);

  std::vector<CrossRepoEdge> api = cross_repo_edges_for_repo(*pool, kId, "api");
  EXPECT_EQ(api.size(), 3u);
  EXPECT_EQ(cross_repo_edges_for_repo(*pool, kId, "db").size(), 1u);
  std::vector<CrossRepoEdge> all = cross_repo_edges_for_workspace(*pool, kId);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], link("web", "api"));  // the confidence comes back as the float it was
}

TEST(Registry, ConsumedReposCountOtherRepositoriesOnly) {
  TempDir dir;
  auto pool = open_registry_at(dir.path() / "registry.db");
  register_workspace(*pool, workspace_of(dir.path(), "w"));
  insert_cross_repo_edges(
      *pool, {link("web", "api"), link("cli", "api"), link("api", "api", "api::self"),
              link("web", "api", "api::put"), link("web", "auth"), link("cli", "auth"), link("api", "auth")});
  using Counts = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(consumed_repos(*pool, kId, 3), (Counts{{"auth", 3}}));
  EXPECT_EQ(consumed_repos(*pool, kId, 2), (Counts{{"auth", 3}, {"api", 2}}));
}

}  // namespace
}  // namespace zarn::multi_repo
