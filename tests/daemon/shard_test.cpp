#include "daemon/shard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "db/repo_cache.hpp"
#include "multi_repo/registry.hpp"
#include "served_fixture.hpp"
#include "socket_server/dispatch.hpp"
#include "socket_server/listener.hpp"

namespace zarn::daemon {
namespace {

using testing::TempDir;

config::LoadedWorkspace workspace_of(const fs::path& root, const std::vector<std::string>& aliases) {
  config::LoadedWorkspace workspace{
      "ws-00000000000000aa", "demo", (root / ".zarn/workspace.json").string(), {}};
  for (const std::string& alias : aliases) {
    workspace.repos.push_back({alias, root / alias, root / alias / ".zarn/index.db", {}, "provider"});
  }
  return workspace;
}

TEST(ShardAssignment, DependsOnTheAliasAndTheTotalAlone) {
  TempDir dir;
  const std::vector<std::string> many{"web", "api", "auth", "billing", "search", "mobile", "infra"};
  const std::vector<ShardAssignment> all = assign_shards(workspace_of(dir.path(), many), 4);
  ASSERT_EQ(all.size(), many.size());
  for (size_t i = 0; i < many.size(); ++i) {
    EXPECT_EQ(all[i].alias, many[i]) << "workspace order";
    EXPECT_LT(all[i].shard_id, 4u);
    // Alone in a workspace, or among others in another order, an alias keeps its shard.
    EXPECT_EQ(assign_shards(workspace_of(dir.path(), {many[i]}), 4).front().shard_id, all[i].shard_id);
  }
  std::set<uint64_t> used;
  for (const ShardAssignment& entry : all) used.insert(entry.shard_id);
  EXPECT_GT(used.size(), 1u) << "seven aliases spread over more than one shard";
  for (uint64_t total : {0u, 1u}) {
    for (const ShardAssignment& entry : assign_shards(workspace_of(dir.path(), many), total))
      EXPECT_EQ(entry.shard_id, 0u) << "a total of " << total << " is one shard";
  }
}

TEST(ShardAssignment, BindTextsSplitIntoHostAndPort) {
  struct Case {
    std::string_view text;
    std::string host;
    uint16_t port;
  };
  for (const Case& c : {Case{"127.0.0.1:7800", "127.0.0.1", 7800}, Case{"[::1]:7801", "::1", 7801},
                        Case{"localhost:0", "localhost", 0}}) {
    const socket_server::TcpAddress address = socket_server::parse_bind_address(c.text);
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
  for (std::string_view bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "[::1]7800", "host:80a"}) {
    EXPECT_THROW(socket_server::parse_bind_address(bad), Error) << bad;
  }
}

// A repository that three others link to stays open once opened; one that two link to is closed like any
// other, and so is a hub that another shard serves.
TEST(ShardState, PinsTheFirstRepositoryAndItsServedHubs) {
  TempDir dir;
  const std::vector<std::string> aliases{"core", "hub", "lesser", "a", "b", "c"};
  for (const std::string& alias : aliases) {
    dir.write(alias + "/code.py", "def f():\n    return 1\n");
    testing::index_folder(dir.path() / alias);
  }
  const config::LoadedWorkspace workspace = workspace_of(dir.path(), aliases);
  std::shared_ptr<db::Pool> registry = multi_repo::open_registry_at(dir.path() / "registry.db");
  multi_repo::register_workspace(*registry, workspace);
  const auto link = [&](std::string source, std::string target) {
    multi_repo::insert_cross_repo_edge(*registry, {workspace.id, std::move(source), "x.py::use",
                                                   std::move(target), "y.py::def", "SHARED_TYPE"});
  };
  for (const char* consumer : {"a", "b", "c"}) link(consumer, "hub");
  for (const char* consumer : {"a", "b"}) link(consumer, "lesser");
  link("hub", "hub");  // a repository's link to itself does not count

  std::vector<ShardAssignment> one_shard;
  for (const std::string& alias : aliases) one_shard.push_back({alias, 0});
  // Room for three: the two pinned ones and the one last used.
  std::optional<ShardState> shard =
      build_shard_state(one_shard, 0, 3, workspace, config::ZarnConfig{}, registry);
  ASSERT_TRUE(shard);
  EXPECT_EQ(shard->assigned, aliases.size());
  EXPECT_FALSE(shard->state.memory_enabled);
  ASSERT_EQ(shard->state.repos->read().size(), 1u);
  EXPECT_EQ(shard->state.repos->read().front().alias, "core");
  db::RepoCache& cache = *shard->state.repo_cache;
  for (const char* alias : {"core", "hub", "lesser", "a"}) ASSERT_TRUE(cache.get_or_open(alias)) << alias;
  EXPECT_THAT(cache.open_aliases(), ::testing::UnorderedElementsAre("a", "hub", "core"));

  // The hub served by another shard is not pinned here.
  one_shard[1].shard_id = 1;
  shard = build_shard_state(one_shard, 0, 2, workspace, config::ZarnConfig{}, registry);
  ASSERT_TRUE(shard);
  for (const char* alias : {"core", "lesser", "a"}) ASSERT_TRUE(shard->state.repo_cache->get_or_open(alias));
  EXPECT_FALSE(shard->state.repo_cache->get_or_open("hub")) << "not registered here";
  EXPECT_THAT(shard->state.repo_cache->open_aliases(), ::testing::UnorderedElementsAre("a", "core"));

  EXPECT_FALSE(build_shard_state(one_shard, 2, 1, workspace, config::ZarnConfig{}, registry));
}

// Only the first assigned repository is opened at start; every tool still answers for the others, which the
// repository cache opens on first use.
TEST(ShardState, EveryToolAnswersForEveryAssignedRepository) {
  TempDir dir;
  dir.write("core/core.py", "def core_entry():\n    return 1\n");
  dir.write("b/billing.py",
            "def charge(amount):\n    return amount\n\n\ndef checkout():\n    return charge(3)\n");
  for (const char* alias : {"core", "b"}) testing::index_folder(dir.path() / alias);
  const config::LoadedWorkspace workspace = workspace_of(dir.path(), {"core", "b"});
  std::shared_ptr<db::Pool> registry = multi_repo::open_registry_at(dir.path() / "registry.db");
  std::optional<ShardState> shard =
      build_shard_state({{"core", 0}, {"b", 0}}, 0, 4, workspace, config::ZarnConfig{}, registry);
  ASSERT_TRUE(shard);
  const socket_server::ConnectionState state = socket_server::connection_state(shard->state);
  const auto call = [&](std::string tool, Json params) {
    return socket_server::dispatch_tool(state, {.tool = std::move(tool), .params = std::move(params)});
  };

  const Json symbols = call("get_file_symbols", {{"path", "billing.py"}, {"repo", "b"}});
  ASSERT_EQ(symbols.size(), 2u) << symbols.dump();
  EXPECT_EQ(symbols[0]["name"], "charge");
  const Json skeleton =
      call("get_skeleton", {{"files", Json::array({{{"path", "billing.py"}, {"repo", "b"}}})}});
  ASSERT_FALSE(skeleton.empty()) << skeleton.dump();
  EXPECT_EQ(skeleton[0]["file_path"], "billing.py");
  EXPECT_FALSE(call("get_skeleton", {{"files", Json::array({"billing.py"})}}).empty())
      << "found without a name";
  for (const char* reference : {"b::billing.py::charge", "billing.py::charge", "charge"}) {
    const Json impact = call("get_impact_graph", {{"symbol_fqn", reference}, {"format", "json"}});
    EXPECT_EQ(impact["fqn"], "billing.py::charge") << reference;
    EXPECT_EQ(impact["total_impacted"], 1) << reference << ": checkout calls it";
  }
  try {
    call("get_file_symbols", {{"path", "billing.py"}, {"repo", "elsewhere"}});
    ADD_FAILURE() << "an alias of no assigned repository is refused";
  } catch (const Error& error) {
    EXPECT_THAT(error.message(), ::testing::HasSubstr("(serving: [core, b])"));
  }
}

}  // namespace
}  // namespace zarn::daemon
