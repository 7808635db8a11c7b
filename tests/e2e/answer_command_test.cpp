// `zarn-core answer` through the real program: definitions and callers of the names asked for, the note of
// names it does not know, and exit status 5 whenever it has nothing confident to say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/node_writes.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ZarnResult;

constexpr std::string_view kClosing =
    "(answered from the local index: definitions and callers, not text matches. Raw grep still finds "
    "occurrences in comments, literals and unparsed files.)\n";
// The index resolves app.py's import and call of lib.py's helper; only the call is a caller, at its line.
constexpr std::string_view kHelperCallers = "\n\ncallers (1):\n  app.py:7  main  (CALLS (depth 1))\n";
const std::string kHelperBlock =
    "zarn: 1 definition(s) of `helper`\n  lib.py:1-2  function helper\n" + std::string(kHelperCallers) + "\n";

ZarnResult zarn(const fs::path& cwd, std::vector<std::string> args) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

class AnswerIndexed : public ::testing::Test {
protected:
  AnswerIndexed() {
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.write("app.py",
               "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n");
    repo.write("src/tool.rs", "fn helper() {}\n");
    const ZarnResult r = zarn(repo.path(), {"index"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  testing::GitRepo repo;
};

TEST_F(AnswerIndexed, AnswersKnownNamesAndFallsThroughOtherwise) {
  ZarnResult r = zarn(repo.path(), {"answer", "helper", "--ext", "py"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHelperBlock + std::string(kClosing));
  EXPECT_EQ(r.err, "");

  r = zarn(repo.path(), {"answer", "helper", "nosuch", "--require-all"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  r = zarn(repo.path(), {"answer", "helper", "nosuch", "--ext", "*.PY"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHelperBlock +
                       "(zarn knows 1 of the 2 names asked for; the rest are not symbols in this index — run "
                       "the raw grep for those.)\n" +
                       std::string(kClosing));

  // Equal ignoring case, shown as stored; both files, by path.
  r = zarn(repo.path(), {"answer", "HELPER"});
  EXPECT_EQ(r.out,
            "zarn: 2 definition(s) of `HELPER`\n  lib.py:1-2  function helper\n  src/tool.rs:1-1  function "
            "helper\n" +
                std::string(kHelperCallers) + "\n" + std::string(kClosing));
  EXPECT_EQ(
      zarn(repo.path(), {"answer", "helper", "--under", "./src"}).out,
      "zarn: 1 definition(s) of `helper`\n  src/tool.rs:1-1  function helper\n\n" + std::string(kClosing));
  EXPECT_EQ(zarn(repo.path(), {"answer", "helper", "--under", "./", "--ext", ".py"}).out,
            kHelperBlock + std::string(kClosing));

  for (const char* name : {"fo", "9lives", "$scope", "he-lper", "helper()"}) {
    r = zarn(repo.path(), {"answer", name});
    EXPECT_EQ(r.status, 5) << name;
    EXPECT_EQ(r.out, "") << name;
  }
  EXPECT_EQ(zarn(repo.path(), {"answer", "helper", "--ext", "go"}).status, 5);
}

TEST_F(AnswerIndexed, IndexingAgainGivesTheSameAnswer) {
  const std::vector<std::string> ask = {"answer", "helper", "main", "first"};
  const ZarnResult before = zarn(repo.path(), ask);
  fs::remove_all(repo.path() / ".zarn");
  ASSERT_EQ(zarn(repo.path(), {"index"}).status, 0);
  EXPECT_EQ(zarn(repo.path(), ask).out, before.out);
  EXPECT_EQ(before.status, 0);
}

TEST(Answer, WithoutAnIndexExitsFiveAndCreatesNothing) {
  testing::TempDir dir;
  const ZarnResult r = zarn(dir.path(), {"answer", "helper"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn"));
}

db::Node function(std::string file, std::string name, uint32_t start) {
  db::Node node{.id = file + "::" + name,
                .type = "function",
                .name = name,
                .fqn = file + "::" + name,
                .file_path = file,
                .start_line = start,
                .end_line = start + 1};
  node.language = "python";
  return node;
}

db::Edge edge(const db::Node& from, const db::Node& to, std::string type) {
  return {.source_id = from.id, .target_id = to.id, .type = std::move(type), .confidence = 0.9f};
}

// Callers come from the first three shown definitions, each giving at most N lines, without repeats.
TEST(Answer, ListsDistinctCallersOfTheFirstDefinitions) {
  testing::TempDir repo;
  fs::create_directories(repo.path() / ".git");
  {
    db::GraphDb index = db::GraphDb::open(repo.path() / ".zarn" / "index.db");
    std::vector<db::Node> nodes;
    for (int i = 1; i <= 9; ++i) nodes.push_back(function("f" + std::to_string(i) + ".py", "item", 1));
    const db::Node main = function("app.py", "main", 6), first = function("app.py", "first", 3),
                   last = function("app.py", "last", 9);
    nodes.insert(nodes.end(), {main, first, last});
    for (const db::Node& node : nodes) db::upsert_file_cache(index, node.file_path, "hash", 1);
    db::insert_nodes(index, nodes);
    db::insert_edges(index, {edge(main, nodes[0], "CALLS"), edge(first, nodes[0], "IMPORTS"),
                             edge(main, nodes[1], "CALLS"), edge(last, nodes[2], "CALLS"),
                             edge(last, nodes[3], "REFERENCES")});
  }
  ZarnResult r = zarn(repo.path(), {"answer", "item"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = "zarn: 6 of 9 definition(s) of `item`\n";
  for (int i = 1; i <= 6; ++i) expected += "  f" + std::to_string(i) + ".py:1-2  function item\n";
  const std::string callers = "  app.py:6  main  (CALLS (depth 1))\n  app.py:9  last  (CALLS (depth 1))\n";
  EXPECT_EQ(r.out, expected + "\n\ncallers (2):\n" + callers + "\n" + std::string(kClosing));

  // One line from each of the first three: main, main again (dropped), last; two printed of the three.
  r = zarn(repo.path(), {"answer", "item", "--callers", "1"});
  EXPECT_EQ(r.out,
            expected + "\n\ncallers (2):\n  app.py:6  main  (CALLS (depth 1))\n\n" + std::string(kClosing));
  r = zarn(repo.path(), {"answer", "item", "--callers", "0"});
  EXPECT_EQ(r.out, expected + "\n" + std::string(kClosing));
}

}  // namespace
}  // namespace zarn
