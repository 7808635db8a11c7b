// The daemon's workspace handling: the start-up registration and the hot-add that follows the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "config/member_trust.hpp"
#include "daemon/hot_add.hpp"
#include "daemon/registration.hpp"
#include "multi_repo/registry.hpp"
#include "served_fixture.hpp"
#include "support/env_override.hpp"

namespace zarn::daemon {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;
using testing::TempDir;

std::vector<std::string> aliases(const std::vector<socket_server::ServedRepo>& served) {
  std::vector<std::string> out;
  for (const socket_server::ServedRepo& repo : served) out.push_back(repo.alias);
  return out;
}

// A primary folder with two repositories inside it that an environment variable links, and a home of its
// own for the registry.
class WorkspaceTest : public ::testing::Test {
protected:
  WorkspaceTest() : home_override("ZARN_HOME", home.path().string()) {
    dir.write("main.py", "def hub_main():\n    return 0\n");
    dir.write("web/app.py", "def helper():\n    return 1\n");
    dir.write("web/.env.example", "API_URL=http://localhost\n");
    dir.write("api/server.py", "import os\n\ndef serve():\n    return os.environ[\"API_URL\"]\n");
    root = fs::canonical(dir.path());
    primary = testing::index_folder(root);
  }
  void write_workspace(std::string_view repos) const {
    dir.write(".zarn/workspace.json", R"({"name":"demo","repos":[)" + std::string(repos) + "]}");
  }
  PrimaryRegistration registration(const socket_server::SharedRepos& shared = nullptr) const {
    return register_primary_workspace(root, primary, config::ZarnConfig{}, shared);
  }
  std::vector<std::string> warnings() const { return testing::daemon_messages(logs, log::Level::warn); }

  TempDir home;
  testing::EnvOverride home_override;
  TempDir dir;
  fs::path root;
  std::shared_ptr<db::GraphDb> primary;
  LogCapture logs;
};

TEST_F(WorkspaceTest, WithoutAWorkspaceFileThePrimaryIsServedAloneAndTheRegistryIsLeftAlone) {
  const PrimaryRegistration alone = registration();
  EXPECT_THAT(aliases(alone.served), ElementsAre(root.filename().string()));
  EXPECT_FALSE(alone.workspace_id);
  EXPECT_FALSE(alone.registry);
  EXPECT_EQ(alone.cross_repo_edges, 0u);

  // A parent reference that does not read is no workspace file either, without a word; one that names a
  // missing file says so.
  dir.write(".zarn/parent_workspace.json", "{not json");
  EXPECT_EQ(registration().served.size(), 1u);
  dir.write(".zarn/parent_workspace.json", R"({"other": 1})");
  EXPECT_EQ(registration().served.size(), 1u);
  EXPECT_TRUE(warnings().empty());
  const fs::path missing = home.path() / "gone/.zarn/workspace.json";
  dir.write(".zarn/parent_workspace.json", json::compact(Json{{"workspace_config", missing.string()}}));
  EXPECT_EQ(registration().served.size(), 1u);
  EXPECT_THAT(warnings(), ElementsAre("Parent workspace config not found: " + missing.string()));
  EXPECT_FALSE(fs::exists(multi_repo::registry_path()));
}

// A clone can commit a pointer to any workspace on disk: only one that lists the repository is served.
TEST_F(WorkspaceTest, AParentWorkspaceServesOnlyWhenItListsTheRepository) {
  TempDir elsewhere;
  elsewhere.write("lib/util.py", "def util():\n    return 2\n");
  const fs::path parent = fs::canonical(elsewhere.path()) / ".zarn/workspace.json";
  const auto point_with = [&](const std::string& repos) {
    elsewhere.write(".zarn/workspace.json", R"({"name":"other","repos":[)" + repos + "]}");
    dir.write(".zarn/parent_workspace.json", json::compact(Json{{"workspace_config", parent.string()}}));
  };

  point_with(R"({"alias":"lib","path":"lib"})");
  EXPECT_THAT(aliases(registration().served), ElementsAre(root.filename().string()));
  EXPECT_THAT(warnings(), ElementsAre("Parent workspace config " + parent.string() +
                                      " left out: it does not list " + root.string()));
  EXPECT_FALSE(fs::exists(elsewhere.path() / "lib/.zarn")) << "nothing of the other workspace is indexed";
  EXPECT_EQ(find_workspace_file(root), std::nullopt);

  // Listed from outside that workspace's root, the repository is a member once its user accepts it.
  point_with(R"({"alias":"lib","path":"lib"},{"alias":"hub","path":")" + root.string() + R"("})");
  EXPECT_EQ(find_workspace_file(root), std::nullopt);
  config::MemberTrust trust;
  trust.accept(parent, root);
  trust.save(*config::MemberTrust::user_file());
  EXPECT_EQ(find_workspace_file(root), std::optional<fs::path>(parent));
}

TEST_F(WorkspaceTest, TheWorkspaceFileBringsItsRepositoriesAndTheirLinks) {
  write_workspace(R"({"alias":"hub","path":"."},{"alias":"web","path":"web"},{"alias":"api","path":"api"})");
  // The daemon's list already holds `web`, as a connection sees it: it is not added twice.
  socket_server::SharedRepos shared = testing::served({{"x", root, primary}, {"web", root / "web", nullptr}});
  const PrimaryRegistration result = registration(shared);
  EXPECT_THAT(aliases(result.served), ElementsAre(root.filename().string(), "web", "api"))
      << "the primary keeps its folder's name whatever the file calls it";
  EXPECT_THAT(aliases(shared->read()), ElementsAre("x", "web", "api"));
  EXPECT_EQ(testing::daemon_messages(logs, log::Level::info),
            std::vector<std::string>{"Secondary repo 'api' now served (3 of 3 workspace repos live)"});
  ASSERT_TRUE(result.workspace_id && result.registry);
  EXPECT_GE(result.cross_repo_edges, 1u);
  EXPECT_TRUE(fs::exists(root / "api/.zarn/manifest.json")) << "a secondary without an index is indexed";

  // Links stored by an earlier run stay and are counted again.
  fs::remove(root / "web/.env.example");
  EXPECT_EQ(registration().cross_repo_edges, result.cross_repo_edges);
}

TEST_F(WorkspaceTest, ALinkThatCannotBeStoredIsLoggedWithItsWholeCause) {
  write_workspace(R"({"alias":"hub","path":"."},{"alias":"web","path":"web"},{"alias":"api","path":"api"})");
  const PrimaryRegistration result = registration();
  ASSERT_TRUE(result.registry);
  result.registry->acquire()->execute("DROP TABLE cross_repo_edges");
  store_links(*result.registry, config::load_workspace(root / ".zarn/workspace.json"));
  const std::vector<std::string> logged = warnings();
  ASSERT_FALSE(logged.empty());
  EXPECT_THAT(logged.back(), ::testing::MatchesRegex("Failed to persist cross-repo edge: [a-z]+::.* -> "
                                                     "[a-z]+::.*: no such table: cross_repo_edges"));
}

TEST_F(WorkspaceTest, TheLiveCountAndTheWorkspaceCountBothHoldThePrimary) {
  write_workspace(R"({"alias":"web","path":"web"},{"alias":"api","path":"api"})");
  registration(testing::served({{"hub", root, primary}}));
  EXPECT_EQ(testing::daemon_messages(logs, log::Level::info),
            (std::vector<std::string>{"Secondary repo 'web' now served (2 of 3 workspace repos live)",
                                      "Secondary repo 'api' now served (3 of 3 workspace repos live)"}));
}

TEST_F(WorkspaceTest, HotAddFollowsTheFileByRootAlone) {
  socket_server::SharedRepos repos = testing::served({{"hub", root, primary}});
  auto attached = std::make_shared<socket_server::Locked<socket_server::AttachedServices>>(
      socket_server::AttachedServices{});
  const HotAddContext context{root, root / ".zarn/workspace.json", repos, attached, nullptr};
  const auto served = [&] { return aliases(repos->read()); };

  write_workspace(R"({"alias":"web","path":"web"})");
  hot_add_workspace(context);
  EXPECT_THAT(served(), ElementsAre("hub", "web"));
  EXPECT_TRUE(attached->read().registry);
  EXPECT_TRUE(attached->read().workspace_id);

  // A file that does not parse changes nothing.
  dir.write(".zarn/workspace.json", R"({"name":"demo","repos":[)");
  hot_add_workspace(context);
  EXPECT_THAT(served(), ElementsAre("hub", "web"));
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_THAT(warnings().front(), ::testing::StartsWith("workspace.json changed but failed to load:"));

  // A new alias alone keeps the old one; both repositories linked now, their link is counted.
  write_workspace(R"({"alias":"site","path":"web"},{"alias":"api","path":"api"})");
  hot_add_workspace(context);
  EXPECT_THAT(served(), ElementsAre("hub", "web", "api"));
  EXPECT_EQ(attached->read().cross_repo_edges, 1u);

  // Moved, a repository is unloaded from its old root and attached at its new one.
  fs::rename(root / "api", root / "service");
  write_workspace(R"({"alias":"site","path":"web"},{"alias":"api","path":"service"})");
  hot_add_workspace(context);
  EXPECT_THAT(served(), ElementsAre("hub", "web", "api"));
  EXPECT_EQ(repos->read().back().root, root / "service");

  // Gone, the file unloads every secondary; the primary stays, and so does the registry as it was.
  const std::shared_ptr<db::Pool> registry = attached->read().registry;
  fs::remove(root / ".zarn/workspace.json");
  hot_add_workspace(context);
  EXPECT_THAT(served(), ElementsAre("hub"));
  EXPECT_EQ(attached->read().registry, registry);
  EXPECT_TRUE(fs::exists(root / "web/.zarn/index.db")) << "its index files are kept";
}

}  // namespace
}  // namespace zarn::daemon
