// `zarn-core init` through the real program, and what its index holds: imports and calls resolved across
// files and kept through later syncs of one file, in a repository of any name.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;
using testing::TempDir;
using testing::ZarnResult;
using List = std::vector<std::string>;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp =
    "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n";

ZarnResult zarn(const fs::path& cwd, std::vector<std::string> args) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

List rows(const fs::path& root, std::string_view sql) {
  const db::GraphDb db = db::GraphDb::open_read_only(root / ".zarn" / "index.db");
  auto lease = db.connection();
  db::Statement statement = lease->prepare(sql);
  List out;
  while (statement.step()) {
    out.push_back(statement.text(0));
  }
  return out;
}

// "app.py::main -> lib.py::helper (CALLS, 7, 0.9)" for every edge between two files.
List cross_file_edges(const fs::path& root) {
  const db::GraphDb db = db::GraphDb::open_read_only(root / ".zarn" / "index.db");
  auto lease = db.connection();
  db::Statement statement = lease->prepare(
      "SELECT s.fqn, t.fqn, e.type, e.call_site_line, e.confidence FROM edges e\n"
      "JOIN nodes s ON s.id = e.source_id JOIN nodes t ON t.id = e.target_id\n"
      "WHERE s.file_path <> t.file_path ORDER BY s.fqn, t.fqn, e.type");
  List out;
  while (statement.step()) {
    const std::optional<int64_t> line = statement.optional_integer(3);
    out.push_back(fmt::format("{} -> {} ({}, {}, {})", statement.text(0), statement.text(1),
                              statement.text(2), line ? std::to_string(*line) : "-",
                              static_cast<float>(statement.real(4))));
  }
  return out;
}

void expect_import_and_call(const fs::path& root) {
  EXPECT_EQ(cross_file_edges(root), (List{"app.py::first -> lib.py::helper (IMPORTS, 1, 1)",
                                          "app.py::main -> lib.py::helper (CALLS, 7, 0.9)"}));
}

// The same cases in a plain folder and in one below a folder the walk never enters.
class InitTest : public ::testing::TestWithParam<std::string_view> {
protected:
  InitTest() : root(repo.path() / GetParam()) {
    write("lib.py", kLib);
    write("app.py", kApp);
    write("secrets.py", "TOKEN = 'x'\n");
    repo.git({"-C", root.string(), "init", "-q", "-b", "main"});
  }
  void write(std::string_view relative, std::string_view content) const {
    repo.write((fs::path(GetParam()) / relative).string(), content);
  }

  GitRepo repo;
  fs::path root;
};

TEST_P(InitTest, ResolvesImportsAndCallsAndKeepsThemThroughASync) {
  const ZarnResult r = zarn(root, {"init"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(
      r.out,
      MatchesRegex(
          "Initializing zarn in " + root.string() +
          "\n  Created .zarn/zarn.toml\n  Installed git hooks and .gitignore for "
          "index.db\n  Indexing...\n  Indexed 2 files, 3 nodes, 2 edges, 0 folder imports in [0-9]+ms\n"
          "\nzarn initialized successfully!\n(.|\n)*"));
  EXPECT_THAT(r.out, HasSubstr("  zarn hooks install "));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("zarn setup ")));
  expect_import_and_call(root);
  EXPECT_EQ(rows(root, "SELECT file_path FROM file_cache ORDER BY file_path"), (List{"app.py", "lib.py"}));

  write("lib.py", "def helper(x):\n    return x + 1\n\ndef other():\n    pass\n");
  const ZarnResult synced = zarn(root, {"index", "lib.py"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_EQ(synced.out, "Indexed lib.py: 2 nodes\n");
  expect_import_and_call(root);
  EXPECT_THAT(rows(root, "SELECT '' || COUNT(*) FROM node_embeddings"), ::testing::Not(List{"0"}));
}

TEST_P(InitTest, KeepsAnExistingConfigurationAndRebuildsTheIndex) {
  write(".zarn/zarn.toml", "max_file_size_kb = 64\n");
  ASSERT_EQ(zarn(root, {"init"}).status, 0);
  write("more.py", "def more():\n    pass\n");
  const ZarnResult again = zarn(root, {"init", root.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, ::testing::Not(HasSubstr("Created")));
  EXPECT_THAT(again.out, HasSubstr("  Indexed 3 files, 4 nodes, 2 edges, 0 folder imports in "));
  EXPECT_EQ(*platform::read_file(root / ".zarn/zarn.toml"), "max_file_size_kb = 64\n");
}

INSTANTIATE_TEST_SUITE_P(Roots, InitTest, ::testing::Values("r", "build/r"));

TEST(InitCommand, WithoutGitThereAreNoHooksAndAMissingFolderIsAnError) {
  TempDir dir;
  dir.write("lib.py", kLib);
  ZarnResult r = zarn(dir.path(), {"init"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("hooks and")));
  EXPECT_EQ(*platform::read_file(dir.path() / ".zarn/zarn.toml"),
            "# zarn configuration (flat keys, no tables)\n# See the zarn README for options\n\n"
            "# max_file_size_kb = 512\n# priority_paths   = [\"src/\", \"packages/core/\"]\n"
            "# depriority_paths = [\"docs/\", \"examples/\"]\n# exclude_patterns = [\"vendor/**\", "
            "\"dist/**\"]\n\n");

  r = zarn(dir.path(), {"init", "missing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("Error: Cannot resolve directory"));
}

// Resolution that leans on the project's own files: a path alias, PHP hooks, and a C# field's type.
TEST(InitCommand, ResolvesAliasesHooksAndReceiversFromRealFiles) {
  TempDir dir;
  dir.write("tsconfig.json", R"({"compilerOptions": {"baseUrl": ".", "paths": {"@app/*": ["src/*"]}}})");
  dir.write("src/util/strings.ts", "export function pad() {}\n");
  dir.write("src/main.ts",
            "import { pad } from '@app/util/strings';\n\nexport function main() {\n  pad();\n}\n");
  dir.write("plugin.php",
            "<?php\nfunction boot() {\n    add_action('init', 'setup_theme');\n}\n"
            "function setup_theme() {}\nfunction run_all() {\n    do_action('init');\n}\n");
  dir.write(
      "Repos.cs",
      "class UserRepo {\n    public void Save() {}\n}\nclass FileRepo {\n    public void Save() {}\n}\n");
  dir.write(
      "Svc.cs",
      "class OrderService {\n    private UserRepo repo;\n    public void Place() {\n        repo.Save();\n"
      "    }\n}\n");
  const ZarnResult r = zarn(dir.path(), {"init"});
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_THAT(cross_file_edges(dir.path()),
              IsSupersetOf({"src/main.ts::main -> src/util/strings.ts::pad (IMPORTS, 1, 1)",
                            "Svc.cs::OrderService::Place -> Repos.cs::UserRepo::Save (CALLS, 4, 0.7)"}));
  const List hooks = rows(dir.path(),
                          "SELECT s.name || ' -> ' || t.name || ' ' || e.call_site_line FROM edges e\n"
                          "JOIN nodes s ON s.id = e.source_id JOIN nodes t ON t.id = e.target_id\n"
                          "WHERE s.file_path = 'plugin.php' AND e.type = 'CALLS' ORDER BY 1");
  EXPECT_EQ(hooks, (List{"boot -> setup_theme 3", "run_all -> setup_theme 7"}));
}

}  // namespace
}  // namespace zarn
