// The language-server pass over an indexed repository, with the scripted server standing in for the
// Python one: its gate, the edges it stores in place of the last pass's, the merge into the graph, and
// the cap on a language's files.

#include "lsp/pass.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "indexer/full_index.hpp"
#include "lsp/scripted_server.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::lsp {
namespace {

using ::testing::Contains;
using zarn::testing::EnvOverride;
using zarn::testing::LogCapture;
using zarn::testing::TempDir;

class LspPassTest : public ::testing::Test {
protected:
  LspPassTest() {
    repo_.write("main.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n");
    repo_.write("util.py", "def twice():\n    helper(1)\n    helper(2)\n");
    repo_.write("README.md", "# notes\n");
    indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(repo_.path(), db_));
    // The graph as though the static resolver had found no call, so that the merge has work to do.
    db_->connection()->execute("DELETE FROM edges WHERE type = 'CALLS'");
    db::upsert_lsp_edges(*db_, {{"gone.py::a", "gone.py::b", "CALLS", "python", "references"}});
    log_.clear();
  }

  int64_t graph_calls() {
    auto lease = db_->connection();
    auto statement = lease->prepare("SELECT COUNT(*) FROM edges WHERE type = 'CALLS'");
    statement.step();
    return statement.integer(0);
  }

  EnvOverride ready_{"ZARN_LSP_READY_MS", "5000"};
  EnvOverride server_{"ZARN_LSP_PYTHON_CMD", fixtures::scripted_server_command("hierarchy")};
  TempDir repo_;
  std::shared_ptr<db::GraphDb> db_ =
      std::make_shared<db::GraphDb>(db::GraphDb::open(repo_.path() / ".zarn" / "index.db"));
  LogCapture log_;
};

TEST_F(LspPassTest, ReplacesTheStoredEdgesAndMergesThemIntoTheGraph) {
  EXPECT_EQ(run_lsp_pass(repo_.path(), 0, *db_), 2u);
  EXPECT_EQ(db::count_lsp_edges(*db_), 2);
  EXPECT_EQ(graph_calls(), 2);
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains("lsp: cleared 1 prior LSP edge(s) before re-extract"));
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains("lsp: upserted 2 edge(s), materialized 2 into the graph"));

  // Again: the same edges, nothing new in the graph.
  EXPECT_EQ(run_lsp_pass(repo_.path(), 0, *db_), 2u);
  EXPECT_EQ(graph_calls(), 2);
}

TEST_F(LspPassTest, AnotherPassTakesAwayTheGraphEdgesOfCallsNoServerReportsAnyMore) {
  EXPECT_EQ(run_lsp_pass(repo_.path(), 0, *db_), 2u);
  EXPECT_EQ(graph_calls(), 2);
  // The resolver's edge of one pair, which carries its line, is no server's to take away.
  db_->connection()->execute(
      "UPDATE edges SET call_site_line = 4 WHERE type = 'CALLS' AND source_id = "
      "(SELECT id FROM nodes WHERE fqn = 'main.py::run')");
  EnvOverride gone("ZARN_LSP_PYTHON_CMD", "/nonexistent/language-server");
  EXPECT_EQ(run_lsp_pass(repo_.path(), 0, *db_), 0u);
  EXPECT_EQ(db::count_lsp_edges(*db_), 0);
  EXPECT_EQ(graph_calls(), 1);
}

TEST_F(LspPassTest, CapsEachLanguagesFiles) {
  run_lsp_pass(repo_.path(), 1, *db_);
  EXPECT_THAT(log_.messages(log::Level::info), Contains("lsp[python]: capping 2 files to 1"));
  // The server still knows the whole project; only main.py was asked about.
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains("lsp[python]: extracted 2 call edge(s) over 1 file(s)"));
}

TEST_F(LspPassTest, ARepositoryWithoutServedLanguagesOnlyClears) {
  TempDir notes;
  notes.write("README.md", "# notes\n");
  EXPECT_EQ(run_lsp_pass(notes.path(), 0, *db_), 0u);
  EXPECT_EQ(db::count_lsp_edges(*db_), 0);
  EXPECT_THAT(log_.messages(log::Level::info),
              ::testing::ElementsAre("lsp: cleared 1 prior LSP edge(s) before re-extract"));
}

TEST_F(LspPassTest, AFailedStoreStopsThePassAndKeepsTheLanguagesDone) {
  // TypeScript comes before Python; the scripted server reads both as its own little language.
  repo_.write("web/app.ts", "function show() {\n  paint(1);\n}\nfunction paint(x) {\n  return x;\n}\n");
  indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(repo_.path(), db_));
  EnvOverride typescript("ZARN_LSP_TYPESCRIPT_CMD", fixtures::scripted_server_command("hierarchy"));
  db_->connection()->execute(
      "CREATE TRIGGER refuse_python BEFORE INSERT ON lsp_edges WHEN NEW.language = 'python'\n"
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  db_->connection()->execute("DELETE FROM edges WHERE type = 'CALLS'");
  EXPECT_THROW(run_lsp_pass(repo_.path(), 0, *db_), Error);
  EXPECT_EQ(db::count_lsp_edges(*db_), 1);  // web/app.ts::show -> web/app.ts::paint
  EXPECT_EQ(graph_calls(), 0);              // nothing merged
}

TEST_F(LspPassTest, RunsThroughItsGateOnlyWhenTheSwitchIsExactlyAuto) {
  for (const char* value : {"Auto", " auto", "1", ""}) {
    EnvOverride gate("ZARN_LSP", value);
    EXPECT_EQ(run_lsp_pass_if_enabled(repo_.path(), *db_), 0u) << value;
    EXPECT_EQ(db::count_lsp_edges(*db_), 1) << value;  // untouched
  }
  EnvOverride gate("ZARN_LSP", "auto");
  EXPECT_EQ(run_lsp_pass_if_enabled(repo_.path(), *db_), 2u);
  EXPECT_EQ(run_lsp_pass_if_enabled(repo_.path() / "missing", *db_), 0u);
  EXPECT_THAT(log_.messages(log::Level::warn), Contains(::testing::StartsWith("lsp auto-index failed for ")));
}

std::vector<std::pair<std::string, std::string>> stored_edges(const db::GraphDb& db) {
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT source_fqn, target_fqn FROM lsp_edges ORDER BY 1, 2");
  std::vector<std::pair<std::string, std::string>> rows;
  while (statement.step()) rows.emplace_back(statement.text(0), statement.text(1));
  return rows;
}

// A server names a callable its own way: gopls a method by its receiver, `(*Scanner).next`, and the far
// end of a call without its container. Both ends are the index's nodes at the places the server gives. A
// Go type called is a conversion, which the server reports as a call: no edge.
TEST(LspPassNames, NamesBothEndsByTheIndexsNodeAtTheServersPlace) {
  TempDir repo;
  repo.write("scan.go",
             "package scan\n\ntype Scanner struct{}\n\ntype Pos int\n\nfunc (s *Scanner) next() int "
             "{\n\treturn 1\n}\n\n"
             "func (s *Scanner) Scan() int {\n\treturn int(Pos(s.next()))\n}\n");
  // Two methods named `run` in one file: the name alone tells neither.
  repo.write("jobs.py",
             "class A:\n    def run(self):\n        return 1\n\n\nclass B(A):\n    def run(self):\n"
             "        return super().run()\n");
  const auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(repo.path() / ".zarn" / "index.db"));
  indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(repo.path(), db));
  EnvOverride ready("ZARN_LSP_READY_MS", "5000");
  EnvOverride go("ZARN_LSP_GO_CMD", fixtures::scripted_server_command("hierarchy"));
  EnvOverride python("ZARN_LSP_PYTHON_CMD", fixtures::scripted_server_command("hierarchy"));

  run_lsp_pass(repo.path(), 0, *db);
  EXPECT_EQ(stored_edges(*db), (std::vector<std::pair<std::string, std::string>>{
                                   {"jobs.py::B::run", "jobs.py::A::run"},
                                   {"scan.go::Scanner::Scan", "scan.go::Scanner::next"}}));
}

}  // namespace
}  // namespace zarn::lsp
