// The single-shot queries of the real program, `skeleton`, `impact` and `flow`, over an index laid out by
// hand as the indexer writes it for a two-file Python project.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/node_writes.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using ::testing::HasSubstr;
using testing::ZarnResult;
namespace fs = std::filesystem;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp =
    "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n";

db::Node python_function(std::string id, std::string name, std::string file, uint32_t start, uint32_t end,
                         std::string body) {
  db::Node node{.id = std::move(id),
                .type = "function",
                .name = name,
                .fqn = file + "::" + name,
                .file_path = file,
                .start_line = start,
                .end_line = end};
  node.signature = "def " + name + "(...)";
  node.raw_body = std::move(body);
  node.language = "python";
  return node;
}

class GraphQueries : public ::testing::Test {
protected:
  testing::TempDir repo;

  void SetUp() override {
    fs::create_directories(repo.path() / ".git");
    repo.write("lib.py", kLib);
    repo.write("app.py", kApp);
    repo.write("config.py", "SETTINGS = {}\n");
  }

  void build_index() const {
    db::GraphDb index = db::GraphDb::open(repo.path() / ".zarn" / "index.db");
    for (auto [file, count] : {std::pair{"lib.py", 1}, {"app.py", 2}, {"config.py", 0}}) {
      db::upsert_file_cache(index, file, "hash", count);
    }
    db::insert_nodes(
        index, {python_function("n-helper", "helper", "lib.py", 1, 2, std::string(kLib)),
                python_function("n-first", "first", "app.py", 3, 4, "def first():\n    return 1\n"),
                python_function("n-main", "main", "app.py", 6, 7, "def main():\n    return helper(1)\n")});
    db::Edge call{.source_id = "n-main",
                  .target_id = "n-helper",
                  .type = "CALLS",
                  .call_site_line = 7,
                  .confidence = 0.9f};
    db::Edge import{.source_id = "n-first", .target_id = "n-helper", .type = "IMPORTS", .call_site_line = 1};
    db::insert_edges(index, {call, import});
  }

  ZarnResult zarn(std::vector<std::string> args) const {
    return testing::zarn_run({.args = std::move(args), .cwd = repo.path()});
  }
};

TEST_F(GraphQueries, ImpactTellsTheDependents) {
  build_index();
  const std::string tree =
      "helper [lib.py::helper]\n"
      "  ├── main (function) — CALLS at app.py:7\n"
      "  ├── first (function) — IMPORTS at app.py:1\n\n";
  ZarnResult r = zarn({"impact", "lib.py::helper"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, tree);
  EXPECT_EQ(r.err, "");
  // A bare unique name resolves, and says so; `--cross-repo` without a daemon says that too and answers the
  // same.
  r = zarn({"impact", "helper", "--cross-repo"});
  EXPECT_EQ(r.out, tree);
  EXPECT_EQ(
      r.err,
      "--cross-repo needs the daemon (not reachable: Cannot connect to daemon. Is it running?); showing this "
      "repo only\n\tresolved helper -> lib.py::helper\n");
  r = zarn({"impact", "lib.py::helper", "--format", "Tree", "--depth", "1"});
  EXPECT_THAT(r.out,
              ::testing::StartsWith("Impact Analysis for: helper (lib.py::helper)\nTotal dependents: 2\n"));
  r = zarn({"impact", "lib.py::helper", "--format", "mermaid"});
  EXPECT_THAT(r.out, HasSubstr("    dep_n_main[\"main\"] -->|CALLS| lib_py__helper\n"));
}

TEST_F(GraphQueries, ImpactOfAnUnknownSymbolExplainsTheForms) {
  build_index();
  ZarnResult r = zarn({"impact", "lib.py::nosuch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: Node not found: lib.py::nosuch\n"
            "  No indexed symbol matches 'lib.py::nosuch'. Accepted forms: <file>::<Symbol>, "
            "<file>::<Class>::<member>, or a bare <Symbol> when it is unique in the index.\n"
            "  Find the exact FQN with: zarn search <name> --json\n"
            "  (a file over max_file_size_kb is not indexed at all — .zarn/coverage.json lists those)\n");
}

TEST_F(GraphQueries, ABareNameThatSeveralSymbolsShareIsAmbiguous) {
  build_index();
  db::insert_nodes(db::GraphDb::open(repo.path() / ".zarn" / "index.db"),
                   {python_function("n-helper2", "helper", "app.py", 9, 10, "def helper():\n    pass\n")});
  const std::string candidates =
      "  'helper' is ambiguous: 2 indexed symbols have that name. Name one by its FQN:\n"
      "    app.py::helper (line 9)\n"
      "    lib.py::helper (line 1)\n";
  ZarnResult r = zarn({"impact", "helper"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Node not found: helper\n" + candidates);
  r = zarn({"flow", "main", "helper"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\tresolved main -> app.py::main\nError: End node not found: helper\n" + candidates);
}

TEST_F(GraphQueries, FlowFollowsOutgoingEdgesOnly) {
  build_index();
  ZarnResult r = zarn({"flow", "app.py::main", "lib.py::helper"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Path 1 (cost: 11.0):\n  → main (app.py)\n  → helper (lib.py)\n\n");
  r = zarn({"flow", "lib.py::helper", "app.py::main"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No path found between lib.py::helper and app.py::main\n");
  r = zarn({"flow", "app.py::nosuch", "lib.py::helper"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Start node not found: app.py::nosuch\n");
  r = zarn({"flow", "app.py::main", "lib.py::nosuch"});
  EXPECT_EQ(r.err, "Error: End node not found: lib.py::nosuch\n");
}

TEST_F(GraphQueries, SkeletonOfAFile) {
  build_index();
  ZarnResult r = zarn({"skeleton", "app.py"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::StartsWith("// zarn skeleton — app.py (2 symbols, "));
  EXPECT_THAT(r.out, HasSubstr(" of 7 lines, "));
  EXPECT_THAT(r.out, HasSubstr("\n// Bodies are hidden. To read one: sed -n 'START,ENDp' app.py\n\n@3-4\n"));
  EXPECT_THAT(r.out, HasSubstr("\n\n@6-7\n"));
  EXPECT_EQ(zarn({"skeleton", (repo.path() / "app.py").string(), "--detail", "Minimal"}).out, r.out);

  // Two statements on one line: the skeleton is longer than the file, and says so.
  repo.write("one.py", "a = 1; b = 2\n");
  {
    db::GraphDb index = db::GraphDb::open(repo.path() / ".zarn" / "index.db");
    db::upsert_file_cache(index, "one.py", "hash", 2);
    db::insert_nodes(index, {python_function("n-a", "a", "one.py", 1, 1, "a = 1"),
                             python_function("n-b", "b", "one.py", 1, 1, "b = 2")});
  }
  r = zarn({"skeleton", "one.py"});
  EXPECT_THAT(
      r.out.substr(0, r.out.find('\n')),
      ::testing::MatchesRegex("// zarn skeleton — one\\.py \\(2 symbols, [0-9]+ lines: longer than the "
                              "file's 1\\)"));

  r = zarn({"skeleton", "config.py"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err,
              ::testing::StartsWith("config.py is indexed, but no symbols were extracted from it.\n\n"));
  EXPECT_THAT(r.err, HasSubstr("  - value exports:     `export const X = \"...\"`\n"));

  r = zarn({"skeleton", "sub\\never.py"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "No nodes found for sub/never.py. Have you run `zarn-core index` first?\n");

  // Indexing again would not help a file over the size cap: the cap is named instead.
  repo.write("big.py", std::string(600 * 1024, '#'));
  r = zarn({"skeleton", "big.py"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "big.py is too large to be indexed (600 KB > max_file_size_kb 512). Raise max_file_size_kb in "
            ".zarn/zarn.toml (up to 16384) to include it.\n");
}

TEST_F(GraphQueries, WithoutAnIndexNothingIsCreated) {
  const std::string no_index =
      "Error: No index at " + fs::canonical(repo.path()).string() + ". Run `zarn index` first.\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"impact", "lib.py::helper"}, {"flow", "app.py::main", "lib.py::helper"}}) {
    const ZarnResult r = zarn(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, no_index) << args[0];
  }
  ZarnResult r;
  r = zarn({"skeleton", "app.py"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "No nodes found for app.py. Have you run `zarn-core index` first?\n");
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn"));
}

}  // namespace
}  // namespace zarn
