// The retention pass: which sessions it compresses and deletes, what it reports, and what it leaves.
#include <gtest/gtest.h>

#include "memory/fixture.hpp"
#include "memory/sessions.hpp"
#include "support/log_capture.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kNow = 100'000'000;

class SessionCleanupTest : public testing::MemoryRowsTest {
protected:
  zarn::testing::LogCapture logs;

  void session(std::string_view id, int64_t last_active, std::string_view status = "active") const {
    db.connection()
        ->prepare("INSERT INTO sessions (id, started_at, last_active_at, status) VALUES (?, 1, ?, ?)")
        .bind_all(id, last_active, status)
        .run();
  }
  std::string status(std::string_view id) const {
    return db.connection()
        ->prepare("SELECT status FROM sessions WHERE id = ?")
        .bind_all(id)
        .scalar_text()
        .value_or("<gone>");
  }
};

TEST_F(SessionCleanupTest, CompressesSessionsIdleForMoreThanTwoHours) {
  session("exactly", kNow - kSessionIdleSeconds);
  session("beyond", kNow - kSessionIdleSeconds - 1);
  session("done", kNow - kSessionIdleSeconds - 1, "compressed");

  EXPECT_EQ(cleanup_sessions(db, kNow), (CleanupCounts{.compressed = 1, .deleted = 0}));
  EXPECT_EQ(status("exactly"), "active");
  EXPECT_EQ(status("beyond"), "compressed");
  EXPECT_EQ(logs.messages(log::Level::info),
            std::vector<std::string>{"Session cleanup: 1 compressed, 0 deleted"});
}

TEST_F(SessionCleanupTest, AnAncientActiveSessionIsCompressedAndDeletedInOnePass) {
  const int64_t ancient = kNow - kRetentionSeconds - 1;
  session("ancient", ancient);
  observe({.session = "ancient", .type = "auto", .content = "changed a.py", .source = "auto_correlate"});
  // One the agent saved on purpose keeps its session.
  session("saved", ancient);
  observe({.session = "saved", .type = "insight", .content = "keep the cache warm"});

  EXPECT_EQ(cleanup_sessions(db, kNow), (CleanupCounts{.compressed = 2, .deleted = 1}));
  EXPECT_EQ(status("ancient"), "<gone>");
  EXPECT_EQ(status("saved"), "compressed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations WHERE session_id = 'ancient'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations WHERE session_id = 'saved'"), 1);
}

TEST_F(SessionCleanupTest, DeletingOnlyLogRowsReportsNothing) {
  exec("INSERT INTO tool_call_log (session_id, tool_name, created_at) VALUES ('gone', 't', 5)");
  EXPECT_EQ(cleanup_sessions(db, kNow), CleanupCounts{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM tool_call_log"), 0);
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(SessionCleanupTest, ASessionThatCannotBeCompressedIsReportedAndTheRestGoOn) {
  session("stuck", kNow - kSessionIdleSeconds - 10);
  session("fine", kNow - kSessionIdleSeconds - 5);
  exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON sessions WHEN old.id = 'stuck' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  EXPECT_EQ(cleanup_sessions(db, kNow).compressed, 1u);
  EXPECT_EQ(status("stuck"), "active");  // tried again by the next pass
  EXPECT_EQ(status("fine"), "compressed");
  const std::vector<std::string> warnings = logs.messages(log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Failed to compress session stuck: ")) << warnings[0];
}

TEST_F(SessionCleanupTest, AnIndexWithoutSessionsIsLeftAlone) {
  exec("DROP TABLE sessions");
  exec("INSERT INTO tool_call_log (session_id, tool_name, created_at) VALUES ('gone', 't', 5)");
  EXPECT_EQ(cleanup_sessions(db, kNow), CleanupCounts{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM tool_call_log"), 1);
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace zarn::memory
