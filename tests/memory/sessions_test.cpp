// Sessions: their rows across tool calls, the agent behind them, the active one and their expiry.
#include "memory/sessions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "memory/memory_fixture.hpp"
#include "memory/observations.hpp"
#include "support/env_override.hpp"

namespace zarn::memory {
namespace {

using testing::count;
using testing::exec;
using testing::text_of;
using zarn::testing::EnvOverride;

constexpr std::array<const char*, 7> kAgentVariables{
    "CLAUDE_CODE",         "CLAUDE_CODE_ENTRYPOINT", "CURSOR_SESSION_ID", "CURSOR_TRACE_ID",
    "WINDSURF_SESSION_ID", "CONTINUE_GLOBAL_DIR",    "GITHUB_COPILOT"};

// The agent variables unset for the test's lifetime, whatever runs the tests.
class NoAgentEnvironment {
public:
  NoAgentEnvironment() {
    for (const char* name : kAgentVariables)
      unset_.push_back(std::make_unique<EnvOverride>(name, std::nullopt));
  }

private:
  std::vector<std::unique_ptr<EnvOverride>> unset_;
};

class SessionsTest : public testing::MemoryTest {
protected:
  NoAgentEnvironment no_agent;
};

TEST_F(SessionsTest, FirstCallCreatesLaterCallsCount) {
  upsert_session(db, "s1", 100);
  upsert_session(db, "s1", 150);
  upsert_session(db, "s1", 170);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sessions"), 1);
  EXPECT_EQ(count(db, "SELECT started_at FROM sessions"), 100);
  EXPECT_EQ(count(db, "SELECT last_active_at FROM sessions"), 170);
  EXPECT_EQ(count(db, "SELECT tool_call_count FROM sessions"), 2);
  EXPECT_EQ(text_of(db, "SELECT status FROM sessions"), "active");
  EXPECT_EQ(text_of(db, "SELECT agent_name FROM sessions"), "unknown");
}

TEST_F(SessionsTest, CallToCompressedSessionKeepsItCompressedAndItsAgent) {
  upsert_session(db, "s1", 100);
  exec(db, "UPDATE sessions SET status = 'compressed', agent_name = 'cursor'");
  EnvOverride claude("CLAUDE_CODE", "1");
  upsert_session(db, "s1", 200);
  EXPECT_EQ(text_of(db, "SELECT status || ' ' || agent_name || ' ' || last_active_at FROM sessions"),
            "compressed cursor 200");
}

TEST_F(SessionsTest, DetectsTheFirstAgentWhoseVariableIsSet) {
  struct Case {
    std::vector<std::pair<const char*, std::string>> set;
    const char* agent;
  };
  const std::vector<Case> cases{
      {{}, "unknown"},
      {{{"CURSOR_TRACE_ID", "t"}, {"CLAUDE_CODE", "1"}}, "claude-code"},
      {{{"CLAUDE_CODE_ENTRYPOINT", "cli"}}, "claude-code"},
      {{{"CURSOR_SESSION_ID", ""}}, "cursor"},  // set, though empty
      {{{"GITHUB_COPILOT", "1"}, {"WINDSURF_SESSION_ID", "w"}}, "windsurf"},
      {{{"CONTINUE_GLOBAL_DIR", "/c"}}, "continue"},
      {{{"GITHUB_COPILOT", "1"}}, "copilot"},
      {{{"CLAUDE_CODE", "\xff\xfe"}, {"GITHUB_COPILOT", "1"}}, "copilot"},  // not UTF-8: unset
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<EnvOverride>> set;
    for (const auto& [name, value] : c.set) set.push_back(std::make_unique<EnvOverride>(name, value));
    EXPECT_EQ(detect_agent(), c.agent) << c.agent;
  }
}

TEST_F(SessionsTest, ActiveSessionIsTheLatestStillActive) {
  EXPECT_EQ(active_session_id(db), std::nullopt);
  upsert_session(db, "older", 100);
  upsert_session(db, "newer", 200);
  upsert_session(db, "done", 300);
  exec(db, "UPDATE sessions SET status = 'compressed' WHERE id = 'done'");
  EXPECT_EQ(active_session_id(db), "newer");

  exec(db, "DROP TABLE sessions");
  EXPECT_EQ(active_session_id(db), std::nullopt);  // a failing read is no session
}

class ExpiryTest : public testing::MemoryTest {
protected:
  static constexpr int64_t kNow = 100'000'000;
  static constexpr int64_t kOld = kNow - kRetentionSeconds - 1;
  static constexpr int64_t kRecent = kNow - kRetentionSeconds + 1;

  void session(const char* id, int64_t last_active, const char* status = "compressed") {
    db.connection()
        ->prepare("INSERT INTO sessions (id, started_at, last_active_at, status) VALUES (?, 1, ?, ?)")
        .bind_all(id, last_active, status)
        .run();
  }
  int64_t observe(const char* session_id, const char* type, const char* source = "agent") {
    const int64_t id = insert_observation(
        db, NewObservation{.session_id = session_id, .type = type, .content = "note", .source = source});
    link_observation(db, id, "node-1", "primary");
    return id;
  }
  bool has_session(const char* id) {
    return db.connection()
        ->prepare("SELECT 1 FROM sessions WHERE id = ?")
        .bind_all(id)
        .scalar_integer()
        .has_value();
  }
};

TEST_F(ExpiryTest, DeletesOldCompressedSessionsWithWhatTheyHold) {
  session("old", kOld);
  observe("old", "tool_call");
  observe("old", "auto", "auto_correlate");
  observe("old", "error", "auto_pattern");
  session("recent", kRecent);
  session("idle", kOld, "active");

  EXPECT_EQ(delete_expired_memory(db, kNow), 1u);
  EXPECT_FALSE(has_session("old"));
  EXPECT_TRUE(has_session("recent"));
  EXPECT_TRUE(has_session("idle"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observation_node_links"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations_fts WHERE observations_fts MATCH 'note'"), 0);
}

TEST_F(ExpiryTest, SparesSessionsHoldingSavedInsights) {
  for (const char* type : {"insight", "decision", "user_insight"}) {
    session(type, kOld);
    observe(type, "tool_call");
    observe(type, type);
  }
  EXPECT_EQ(delete_expired_memory(db, kNow), 0u);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sessions"), 3);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations WHERE type != 'tool_call'"), 3);
}

TEST_F(ExpiryTest, DeletesOldLogRowsAndFileChangesWhateverTheirSession) {
  session("kept", kRecent);
  for (const int64_t at : {kOld, kRecent}) {
    db.connection()
        ->prepare("INSERT INTO tool_call_log (session_id, tool_name, created_at) VALUES ('kept', 't', ?)")
        .bind_all(at)
        .run();
    const int64_t change = *db.connection()
                                ->prepare(
                                    "INSERT INTO file_changes (file_path, change_type, detected_at, "
                                    "session_id) VALUES ('a.py', 'modified', ?, 'kept') RETURNING id")
                                .bind_all(at)
                                .scalar_integer();
    db.connection()
        ->prepare(
            "INSERT INTO ast_diffs (file_change_id, symbol_fqn, diff_type, summary, detected_at) VALUES (?, "
            "'a.py::f', 'added', 's', 1)")
        .bind_all(change)
        .run();
  }
  EXPECT_EQ(delete_expired_memory(db, kNow), 0u);
  EXPECT_EQ(count(db, "SELECT created_at FROM tool_call_log"), kRecent);
  EXPECT_EQ(count(db, "SELECT detected_at FROM file_changes"), kRecent);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM ast_diffs"), 1);
}

TEST_F(ExpiryTest, JoinsTheCallersTransaction) {
  session("old", kOld);
  {
    db::Transaction transaction(db.pool());
    EXPECT_EQ(delete_expired_memory(db, kNow), 1u);
  }  // rolled back
  EXPECT_TRUE(has_session("old"));
}

}  // namespace
}  // namespace zarn::memory
