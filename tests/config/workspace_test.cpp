#include "config/workspace.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "config/member_trust.hpp"
#include "config/parent_ref.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::config {
namespace {

using testing::LogCapture;
using testing::TempDir;
using Strings = std::vector<std::string>;

TEST(WorkspaceConfig, ParsesRecordsByNameOrPosition) {
  WorkspaceConfig config = parse_workspace_config(R"({"workspace_id": "w", "repos": [
      {"alias": "a", "path": ".", "role": null, "extra": 1},
      ["b", "b", ["rust"], ""]], "cross_repo_links": [["http", "a", "b"]]})");
  EXPECT_EQ(config.name, "w");
  ASSERT_EQ(config.repos.size(), 2u);
  EXPECT_EQ(config.repos[0].role, "provider");
  EXPECT_EQ(config.repos[1].languages, Strings{"rust"});
  EXPECT_EQ(config.repos[1].role, "");
  EXPECT_EQ(config.cross_repo_links.size(), 1u);

  struct Case {
    const char* text;
    const char* message;
  };
  const Case errors[] = {
      {R"({"name": "w", "workspace_id": "v", "repos": []})", "duplicate field `name`"},
      {R"({"name": "w", "repos": [], "repos": []})", "duplicate field `repos`"},
      {R"({"name": "w", "repos": [{"alias": "a", "path": "a", "alias": "b"}]})", "duplicate field `alias`"},
      {R"({"name": "w"})", "missing field `repos`"},
      {R"({"name": "w", "repos": [{"alias": "a"}]})", "missing field `path`"},
      {R"({"name": "w", "repos": [["a", "b"]]})",
       "invalid length 2, expected struct RepoConfig with 4 elements"},
      {R"({"name": 3, "repos": []})", "invalid type: integer, expected a string"},
      {R"("w")", "invalid type: string, expected struct WorkspaceConfig"},
  };
  for (const Case& c : errors) {
    try {
      parse_workspace_config(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  EXPECT_THROW(parse_workspace_config(R"({"name": "w", "repos": []} x)"), Error);
}

TEST(LoadWorkspace, ResolvesRepositoriesFromTheRootAndRefusesItsAncestors) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  fs::create_directories(ws / "api");
  fs::create_directories(dir.path() / "sibling");
  dir.write("ws/file.txt", "");
  const fs::path config = dir.write("ws/.zarn/workspace.json", R"({"name": "demo", "repos": [
      {"alias": "root", "path": "."}, {"alias": "api", "path": "api", "languages": ["go"]},
      {"alias": "sib", "path": "../sibling"}, {"alias": "up", "path": ".."},
      {"alias": "file", "path": "file.txt"}, {"alias": "gone", "path": "missing"}]})");
  MemberTrust trust;
  trust.accept(config, dir.path() / "sibling");
  LogCapture logs;
  LoadedWorkspace workspace = load_workspace(config, trust);
  EXPECT_EQ(workspace.name, "demo");
  EXPECT_EQ(workspace.config_path, config.native());
  ASSERT_EQ(workspace.repos.size(), 4u);
  EXPECT_EQ(workspace.repos[0].repo_path, ws);
  EXPECT_EQ(workspace.repos[1].index_db_path, ws / "api/.zarn/index.db");
  EXPECT_EQ(workspace.repos[1].languages, Strings{"go"});
  EXPECT_EQ(workspace.repos[2].repo_path, dir.path() / "sibling");
  // ".." is above the root, but from the old base (the .zarn folder) it is the root itself.
  EXPECT_EQ(workspace.repos[3].repo_path, ws);
  ASSERT_EQ(logs.messages(log::Level::warn).size(), 1u);
  EXPECT_EQ(
      logs.messages(log::Level::warn)[0],
      "workspace.json: repo 'up' path \"..\" resolved to " + ws.native() +
          " via the legacy .zarn-relative convention. Update " + config.native() +
          ": paths are relative to the workspace root — use \".\" for the root itself. The legacy fallback "
          "will be removed in a future release.");
  auto errors = logs.messages(log::Level::error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "workspace.json: repo 'file' path \"file.txt\" does not resolve to a usable directory under " +
                ws.native() +
                " — skipping it. A path that resolves outside and ABOVE the workspace root is rejected: "
                "indexing it "
                "would pull in every sibling project.");

  // The identifier follows the file, however its path is spelled.
  EXPECT_TRUE(workspace.id.starts_with("ws-"));
  EXPECT_EQ(workspace.id.size(), 19u);
  EXPECT_EQ(load_workspace(ws / "api/../.zarn/workspace.json").id, workspace.id);
}

Strings aliases_of(const std::vector<ResolvedRepo>& repos) {
  Strings aliases;
  for (const ResolvedRepo& repo : repos) aliases.push_back(repo.alias);
  return aliases;
}

// A member outside the root, however the file reaches it, waits for the user's acceptance of that folder
// for that workspace file: a clone cannot borrow one by moving, copying or relinking.
TEST(LoadWorkspace, LeavesOutMembersOutsideTheRootUntilTheUserAcceptsThem) {
  TempDir dir;
  const fs::path top = fs::canonical(dir.path());
  for (const char* folder : {"ws/api", "sibling", "elsewhere", "moved"}) fs::create_directories(top / folder);
  fs::create_symlink(top / "elsewhere", top / "ws/vendor");
  const std::string repos = R"({"name": "w", "repos": [{"alias": "api", "path": "api"},
      {"alias": "sib", "path": "../sibling"}, {"alias": "abs", "path": ")" +
                            (top / "elsewhere").native() + R"("}, {"alias": "link", "path": "vendor"}]})";
  const fs::path config = dir.write("ws/.zarn/workspace.json", repos);

  LogCapture logs;
  LoadedWorkspace workspace = load_workspace(config);
  EXPECT_EQ(aliases_of(workspace.repos), Strings{"api"});
  EXPECT_EQ(aliases_of(workspace.unaccepted), (Strings{"sib", "abs", "link"}));
  EXPECT_EQ(workspace.unaccepted[2].repo_path, top / "elsewhere");
  ASSERT_EQ(logs.messages(log::Level::warn).size(), 3u);
  EXPECT_EQ(logs.messages(log::Level::warn)[0],
            "workspace.json: repo 'sib' at " + (top / "sibling").native() +
                " is outside the workspace root " + (top / "ws").native() +
                " — left out until you accept it: run `zarn workspace trust sib` in " +
                (top / "ws").native());
  load_workspace(config);
  EXPECT_EQ(logs.messages(log::Level::warn).size(), 3u) << "reported once a process";

  MemberTrust trust;
  trust.accept(config, top / "sibling");
  trust.accept(config, top / "elsewhere");
  trust.save(*MemberTrust::user_file());
  EXPECT_EQ(aliases_of(load_workspace(config).repos), (Strings{"api", "sib", "abs", "link"}));

  // The same file copied to another workspace, or reached from one through a linked `.zarn`.
  dir.write("copy/.zarn/workspace.json", repos);
  fs::create_symlink(top / "ws/vendor", top / "copy/vendor");
  fs::create_directories(top / "linked");
  fs::create_symlink(top / "ws/.zarn", top / "linked/.zarn");
  fs::create_symlink(top / "elsewhere", top / "linked/vendor");
  for (const char* other : {"copy", "linked"}) {
    EXPECT_EQ(aliases_of(load_workspace(top / other / ".zarn/workspace.json").unaccepted),
              (Strings{"sib", "abs", "link"}))
        << other;
  }
  // A member path, or the link it goes through, that now leads elsewhere.
  fs::remove(top / "ws/vendor");
  fs::create_symlink(top / "moved", top / "ws/vendor");
  dir.write("ws/.zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "sib", "path": "../moved"},
      {"alias": "link", "path": "vendor"}]})");
  EXPECT_EQ(aliases_of(load_workspace(config).unaccepted), (Strings{"sib", "link"}));
}

TEST(MemberTrust, KeepsAcceptancesForItsOwnerAndNeverReplacesADamagedFile) {
  TempDir dir;
  const fs::path file = dir.path() / "home/.zarn/trusted_members.json";
  MemberTrust trust;
  trust.accept(dir.path() / "ws/.zarn/workspace.json", dir.path() / "a");
  trust.accept(dir.path() / "ws/.zarn/workspace.json", dir.path() / "b");
  EXPECT_TRUE(trust.revoke(dir.path() / "ws/.zarn/workspace.json", dir.path() / "b"));
  EXPECT_FALSE(trust.revoke(dir.path() / "ws/.zarn/workspace.json", dir.path() / "b"));
  trust.save(file);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const MemberTrust loaded = MemberTrust::load(file);
  EXPECT_TRUE(loaded.accepts(dir.path() / "ws/.zarn/workspace.json", dir.path() / "a"));
  EXPECT_FALSE(loaded.accepts(dir.path() / "ws/.zarn/workspace.json", dir.path() / "b"));
  EXPECT_FALSE(loaded.accepts(dir.path() / "other/.zarn/workspace.json", dir.path() / "a"));
  EXPECT_THROW(trust.accept(dir.path() / "ws", dir.path() / "not\xff utf-8"), Error);

  for (const char* damaged : {"{", R"({"accepted": {"w": "a"}})", R"({"other": 1})"}) {
    dir.write("home/.zarn/trusted_members.json", damaged);
    EXPECT_THROW(MemberTrust::load(file), Error) << damaged;
  }
  EXPECT_FALSE(MemberTrust::load(dir.path() / "missing.json").accepts("/x", "/x"));
}

TEST(LoadWorkspace, WithoutAZarnFolderRefusesAncestorsAtOnce) {
  TempDir dir;
  const fs::path config =
      dir.write("ws/workspace.json", R"({"name": "w", "repos": [{"alias": "up", "path": ".."}]})");
  LogCapture logs;
  EXPECT_TRUE(load_workspace(config).repos.empty());
  EXPECT_EQ(logs.messages(log::Level::warn).size(), 0u);
  EXPECT_EQ(logs.messages(log::Level::error).size(), 1u);
  EXPECT_THROW(load_workspace(dir.path() / "missing.json"), Error);
}

TEST(LoadWorkspace, WidensSharedAliasesUntilTheyDiffer) {
  TempDir dir;
  for (const char* p : {"w/billing/api", "w/search/api", "a/x/svc/api", "b/x/svc/api", "w/web"})
    fs::create_directories(dir.path() / p);
  const fs::path config = dir.write("workspace.json", R"({"name": "w", "repos": [
      {"alias": "api", "path": "w/billing/api"}, {"alias": "api", "path": "w/search/api"},
      {"alias": "svc", "path": "a/x/svc/api"}, {"alias": "svc", "path": "b/x/svc/api"},
      {"alias": "web", "path": "w/web"}]})");
  Strings aliases;
  for (const ResolvedRepo& repo : load_workspace(config).repos) aliases.push_back(repo.alias);
  EXPECT_EQ(aliases, (Strings{"billing/api", "search/api", "a/x/svc/api", "b/x/svc/api", "web"}));
}

TEST(ParentRef, NamesTheWorkspaceThatListsTheRepository) {
  TempDir dir;
  fs::create_directories(dir.path() / "ws/repo");
  fs::create_directories(dir.path() / "ws/other");
  const fs::path config =
      dir.write("ws/.zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "r", "path": "repo"}]})");
  const std::string spelled = (dir.path() / "ws/repo/../.zarn/workspace.json").native();
  struct Case {
    const char* repo;
    std::string json;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"repo", R"({"workspace_config": ")" + spelled + R"(", "extra": true})", dir.path() / "ws/repo/.."},
      {"other", R"({"workspace_config": ")" + config.native() + R"("})", std::nullopt},  // not listed
      {"repo", R"({"workspace_config": ")" + config.native() + R"(", "workspace_config": "x"})",
       std::nullopt},
      {"repo", R"({"workspace_config": 3})", std::nullopt},
      {"repo", R"({"workspace_config": ")" + (dir.path() / "nope/.zarn/workspace.json").native() + R"("})",
       std::nullopt},
      {"repo", "not json", std::nullopt},
  };
  for (const Case& c : cases) {
    dir.write(std::string("ws/") + c.repo + "/.zarn/parent_workspace.json", c.json);
    EXPECT_EQ(read_parent_ref(dir.path() / "ws" / c.repo), c.expected) << c.json;
  }
  // A workspace file inside the repository's own .zarn folder makes it its own parent.
  dir.write("solo/.zarn/workspace.json", R"({"name": "s", "repos": [{"alias": "s", "path": "."}]})");
  dir.write("solo/.zarn/parent_workspace.json",
            R"({"workspace_config": ")" + (dir.path() / "solo/.zarn/workspace.json").native() + R"("})");
  EXPECT_EQ(read_parent_ref(dir.path() / "solo"), std::nullopt);
}

}  // namespace
}  // namespace zarn::config
