#include <gtest/gtest.h>

#include "base/json.hpp"
#include "memory/sessions.hpp"
#include "socket_server/bookkeeping/activity.hpp"
#include "socket_server/bookkeeping/record.hpp"
#include "socket_server/bookkeeping/traces.hpp"
#include "socket_server/fixture.hpp"

namespace zarn::socket_server {
namespace {

int64_t count(const db::GraphDb& db, std::string_view sql) {
  return db.connection()->prepare(sql).scalar_integer().value_or(-1);
}

TEST(Savings, MeasuredForTheThreeTools) {
  struct Case {
    std::string_view tool;
    std::string result;
    std::optional<std::pair<int64_t, int64_t>> budget_used;
  };
  const Case cases[] = {
      {"run_pipeline", R"({"tokens_used":1200,"tokens_saved_vs_full":3800})", std::pair{5000, 1200}},
      {"run_pipeline", R"({"tokens_used":1200.0,"tokens_saved_vs_full":3800})", std::nullopt},
      {"get_context_capsule", R"({"token_budget":{"used":2000}})", std::pair{2000, 2000}},
      {"get_context_capsule", R"({"token_budget":{"used":0,"saved":0}})", std::nullopt},
      {"get_skeleton",
       R"([{"skeleton":")" + std::string(400, 'x') +
           R"(","token_reduction_pct":80},{"skeleton":"y","token_reduction_pct":100}])",
       std::pair{500, 100}},
      {"get_skeleton", "[]", std::nullopt},
      {"index_status", R"({"tokens_used":1,"tokens_saved_vs_full":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<SavingsRow> row = measure_savings(c.tool, json::parse(c.result));
    ASSERT_EQ(row.has_value(), c.budget_used.has_value()) << c.tool << c.result;
    if (row) {
      EXPECT_EQ(std::pair(row->budget, row->used), *c.budget_used) << c.tool;
    }
  }
}

TEST(Tip, LongAtFirstThenShortEveryFifthCall) {
  EXPECT_TRUE(choose_tip(std::nullopt)->starts_with("\n\n---\n**zarn memory tip**"));
  EXPECT_EQ(choose_tip(1), choose_tip(std::nullopt));
  EXPECT_EQ(choose_tip(5)->size(), 62u);
  EXPECT_FALSE(choose_tip(6));
  Json text = "answer", object = Json::object(), array = Json::array();
  for (Json* result : {&text, &object, &array}) apply_tip(*result, "T");
  EXPECT_EQ(text, "answerT");
  EXPECT_EQ(object["_nudge"], "T");
  EXPECT_EQ(array, Json::array());
}

TEST(CallTraces, OneCallWritesItsLogSavingsAndObservationWithTheQueryMasked) {
  testing::ServedWorkspace workspace;
  const db::GraphDb& db = workspace.primary_db();
  memory::upsert_session(db, "s1", 100);
  const std::string secret = "ghp_" + std::string(36, 'a');
  CallRecord record{
      .state = connection_state(workspace.state),
      .tool = "run_pipeline",
      .params = {{"task", "fix login using token " + secret}},
      .result = Json{{"tokens_used", 1200},
                     {"tokens_saved_vs_full", 3800},
                     {"intent", "debug"},
                     {"steps_executed", int64_t{3}},  // signed, as the pipeline writes them
                     {"steps_total", int64_t{4}},
                     {"pivots", {{{"fqn", "src/a.ts::login"}, {"file_path", "src/a.ts"}, {"score", 2.25}}}}},
      .session_id = "s1",
      .duration_ms = 12,
      .now = 200};
  write_call_traces(record);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tool_call_log WHERE session_id = 's1'"), 1);
  EXPECT_EQ(count(db, "SELECT tokens_budget FROM token_savings_log WHERE saving_pct = 76.0"), 5000);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observation_node_links WHERE node_id = 'src/a.ts::login'"), 1);
  EXPECT_EQ(count(db, "SELECT observation_count FROM sessions WHERE id = 's1'"), 1);
  std::string content = *db.connection()->prepare("SELECT content FROM observations").scalar_text();
  EXPECT_TRUE(content.starts_with("pipeline[debug]: fix login")) << content;
  EXPECT_NE(content.find("login (2.2)"), std::string::npos) << content;
  EXPECT_NE(content.find("\n  steps: 3/4"), std::string::npos) << content;
  for (std::string_view sql :
       {"SELECT COUNT(*) FROM observations WHERE content LIKE '%ghp_aaaa%aaaa%'",
        "SELECT COUNT(*) FROM tool_call_log WHERE params_json LIKE '%ghp_aaaa%aaaa%' OR "
        "target_fqn LIKE '%ghp_aaaa%aaaa%' OR result_summary LIKE '%ghp_aaaa%aaaa%'"}) {
    EXPECT_EQ(count(db, sql), 0) << sql;
  }

  // Without a session only the savings row is written; a failed call logs a null summary.
  record.session_id.reset();
  write_call_traces(record);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM token_savings_log WHERE session_id IS NULL"), 1);
  record.session_id = "s1";
  record.result.reset();
  write_call_traces(record);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tool_call_log WHERE result_summary IS NULL"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations"), 1);
}

TEST(SessionActivity, KeepsSixtyFourSessionsDroppingTheLongestIdle) {
  clear_session_activity();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 65; ++i) {
    note_session_activity("s" + std::to_string(i), i % 2 ? "get_skeleton" : "run_pipeline",
                          start + std::chrono::seconds(i));
  }
  auto sessions = session_activity(start + std::chrono::seconds(65));
  EXPECT_EQ(sessions.size(), kMaxActiveSessions);
  EXPECT_FALSE(sessions.contains("s0"));
  EXPECT_EQ(sessions["s1"].skeleton_calls, 1u);
  EXPECT_TRUE(session_activity(start + std::chrono::seconds(64) + kSessionIdleLimit).empty());
  clear_session_activity();
}

}  // namespace
}  // namespace zarn::socket_server
