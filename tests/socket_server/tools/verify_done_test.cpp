#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "db/fixture.hpp"
#include "db/graph_db/edges.hpp"
#include "socket_server/dispatch.hpp"
#include "socket_server/tools/completion/completion.hpp"
#include "socket_server/tools/served_workspace.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/git_repo.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::socket_server::tools {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class VerifyDone : public ::testing::Test {
protected:
  zarn::testing::GitRepo repo;
  std::shared_ptr<db::GraphDb> db;
  ConnectionState state;

  void SetUp() override {
    completion::clear_answers();
    repo.write("README.md", "readme\n");
    repo.commit("first");
    db = socket_server::testing::open_index(repo.path());
    state = socket_server::testing::serving(repo.path(), db);
  }
  void TearDown() override { completion::clear_answers(); }
  Json verify(const Json& params = Json::object()) { return handle_verify_done(state, params, std::nullopt); }
};

TEST_F(VerifyDone, RepeatsTheVerdictWhileTheTreeStaysTheSame) {
  repo.write("notes.txt", "draft\n");
  const Json first = verify();
  EXPECT_FALSE(first.contains("unchanged_since_last_call"));
  const std::string verdict = first["summary"];
  const Json second = verify();
  const Json third = verify();
  EXPECT_EQ(second["unchanged_since_last_call"], true);
  EXPECT_THAT(second["summary"].get<std::string>(), HasSubstr("(call #2 on the same state)"));
  EXPECT_THAT(second["summary"].get<std::string>(), HasSubstr("The verdict stands - " + verdict + " Do not"));
  EXPECT_THAT(third["summary"].get<std::string>(), HasSubstr("(call #3 on the same state)"));
  EXPECT_FALSE(verify(Json{{"task_text", "other"}}).contains("unchanged_since_last_call"))
      << "another task is another key";

  const fs::path notes = repo.path() / "notes.txt";
  fs::last_write_time(notes, fs::last_write_time(notes) + 5s);
  EXPECT_FALSE(verify().contains("unchanged_since_last_call")) << "a new modification time runs it again";
}

TEST_F(VerifyDone, TaskTextAddsConstraintsScopeAndGate) {
  db::testing::add_nodes(*db, {db::testing::make_node("a", "run", "src/api/handler.rs"),
                               db::testing::make_node("b", "helper", "src/api/util.rs"),
                               db::testing::make_node("c", "other", "lib/far.rs")});
  db::insert_edge(*db, db::testing::make_edge("a", "b"));
  repo.write("src/api/handler.rs", "fn run() {}\n");
  repo.write("src/api/util.rs", "fn helper() {}\n");
  repo.write("lib/far.rs", "fn other() {}\n");
  repo.write("Cargo.lock", "x\n");
  const Json answer = verify(Json{{"task_text", "Fix the bug in src/api/handler.rs (see docs)."}});
  EXPECT_EQ(answer["scope"]["anchors"], Json::array({"src/api/handler.rs"}));
  EXPECT_EQ(answer["scope"]["in_scope"], Json::parse(R"([["src/api/handler.rs","mentioned by the task"],
                            ["src/api/util.rs","graph-connected to the task region"]])"));
  EXPECT_EQ(answer["scope"]["out_of_scope"], Json::array({"lib/far.rs"}));
  EXPECT_EQ(answer["scope_gate"], "advisory");
  EXPECT_TRUE(answer["spec"].contains("unmentioned_changes"));

  const Json plain = verify(Json{{"task_text", "tidy things up"}});
  EXPECT_EQ(plain["scope"], Json::parse(R"({"anchors":[],"in_scope":[],"out_of_scope":[]})"));
}

TEST(TaskScope, OneWordAnchorsAtMostThreeFilesAndWildcardsAreLiteral) {
  zarn::testing::TempDir dir;
  const db::GraphDb db = db::GraphDb::open(dir.path() / "index.db");
  for (std::string_view file : {"src/a_b.py", "src/axb.py", "x/src/a_b.py", "y/src/a_b.py", "z/src/a_b.py"}) {
    db::testing::exec(
        db, "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES ('" +
                std::string(file) + "', 'h', 0, 0)");
  }
  const completion::TaskScope scope = completion::task_scope(db, "look at src/a_b.py", {});
  EXPECT_EQ(scope.anchors.size(), 3u);
  EXPECT_THAT(scope.anchors, ::testing::Not(::testing::Contains("src/axb.py")));
}

TEST(TaskScope, TokensArePathLikeWordsLowerCased) {
  EXPECT_THAT(
      completion::scope_tokens("Edit (`Src/Main.rs`), see http://x.io/a and a/b, v1.2, foo.bar: done."),
      ElementsAre("src/main.rs", "foo.bar"));
}

TEST(ModelConstraints, OnlyPathsTheTaskNamesCount) {
  zarn::testing::TempDir dir;
  dir.write("present.md", "x");
  verify::SpecReport spec;
  const std::string task = "Do not touch ./vendor/ and write docs/out.md and present.md";
  const std::string answer =
      "<start_of_turn>model\nFORBID \"./vendor/\"\nCREATE docs/out.md<end_of_turn>\r\nCREATE invented.md\n"
      "CREATE docs/out.md\nCREATE present.md\nFORBID ./\n";
  completion::apply_model_constraints(spec, answer, task, dir.path(),
                                      {"vendor/a.c", "lib/vendor/b.c", "src/vendored.c", "src/main.c"});
  EXPECT_THAT(spec.forbidden_touched, ElementsAre("lib/vendor/b.c", "src/vendored.c", "vendor/a.c"));
  EXPECT_THAT(spec.artifacts_missing, ElementsAre("docs/out.md"));
}

}  // namespace
}  // namespace zarn::socket_server::tools

namespace zarn::socket_server::tools {
namespace {

TEST(ShieldScan, CleanWorkspaceReportsNoFindings) {
  socket_server::testing::SingleRepoWorkspace workspace;
  workspace.dir.write("src/a.py", "def f():\n    return 'hello'\n");
  const Json report = dispatch_tool(workspace.state, protocol::SocketMessage{.tool = "shield_scan"});
  EXPECT_EQ(report["total_findings"], 0);
  EXPECT_GE(report["files_scanned"], 1);
}

}  // namespace
}  // namespace zarn::socket_server::tools
