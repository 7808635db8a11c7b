// The correlator: what each change becomes, which call it is laid to, the background session, foreign-key
// failures and the repair.
#include "memory/correlator.hpp"

#include <gtest/gtest.h>

#include "memory/fixture.hpp"
#include "support/log_capture.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kChangeAt = kNow - 10;

class CorrelatorTest : public testing::MemoryRowsTest {
protected:
  void SetUp() override { fk_error_count = 0; }

  int64_t change(std::string_view path, std::optional<std::string> session = "s1",
                 std::string_view type = "modified") const {
    if (session) this->session(*session);
    auto lease = db.connection();
    lease
        ->prepare(
            "INSERT INTO file_changes (file_path, change_type, detected_at, session_id, repo_alias) "
            "VALUES (?, ?, ?, ?, 'app')")
        .bind_all(path, type, kChangeAt, session)
        .run();
    return lease->last_insert_rowid();
  }
  void call(std::string_view tool, std::optional<std::string> file, std::optional<std::string> fqn,
            int64_t at) const {
    db.connection()
        ->prepare(
            "INSERT INTO tool_call_log (session_id, tool_name, target_file, target_fqn, created_at) "
            "VALUES ('s1', ?, ?, ?, ?)")
        .bind_all(tool, file, fqn, at)
        .run();
  }
  void diff(int64_t change_id, std::string_view fqn, std::string_view summary) const {
    db.connection()
        ->prepare(
            "INSERT INTO ast_diffs (file_change_id, symbol_fqn, diff_type, summary, detected_at) "
            "VALUES (?, ?, 'body_changed', ?, 1)")
        .bind_all(change_id, fqn, summary)
        .run();
  }
  double confidence(int64_t change_id) const {
    auto lease = db.connection();
    auto statement = lease->prepare("SELECT confidence FROM observations WHERE file_change_id = ?");
    statement.bind(1, change_id);
    return statement.step() ? statement.real(0) : -1;
  }
  std::string column(int64_t change_id, std::string_view name) const {
    auto lease = db.connection();
    auto statement = lease->prepare("SELECT CAST(" + std::string(name) +
                                    " AS TEXT) FROM observations WHERE file_change_id = ?");
    statement.bind(1, change_id);
    return statement.step() ? statement.optional_text(0).value_or("NULL") : "<no observation>";
  }
};

TEST_F(CorrelatorTest, DescribesEachChangeFromItsCallAndDifferences) {
  const int64_t three = change("src/a.rs");
  call("get_skeleton", "src/a.rs", "src/a.rs::parse", kChangeAt - 5);
  diff(three, "src/a.rs::parse", "body of parse changed");
  diff(three, "src/a.rs::lex", "lex added");
  diff(three, "src/a.rs::Token", "Token renamed");

  const int64_t call_only = change("src/b.rs");
  call("get_impact_graph", "src/b.rs", std::nullopt, kChangeAt);

  const int64_t seven = change("src/c.rs", "s1", "created");
  for (int i = 1; i <= 7; ++i)
    diff(seven, "src/c.rs::f" + std::to_string(i), "f" + std::to_string(i) + " added");

  const int64_t nothing = change("src/d.rs");

  EXPECT_EQ(correlate_file_changes(db, kNow), 3);
  EXPECT_EQ(column(three, "content"),
            "after get_skeleton(src/a.rs::parse) — body of parse changed; lex added; Token renamed");
  EXPECT_EQ(column(three, "source"), "auto_correlate");
  EXPECT_EQ(confidence(three), 0.7 + 0.1);
  EXPECT_EQ(column(three, "file_paths"), R"(["src/a.rs"])");
  EXPECT_EQ(column(three, "session_id"), "s1");
  EXPECT_EQ(column(three, "created_at"), std::to_string(kNow));
  EXPECT_EQ(column(three, "type"), "auto");

  EXPECT_EQ(column(call_only, "content"), "after get_impact_graph — modified src/b.rs");
  EXPECT_EQ(confidence(call_only), 0.7);

  EXPECT_EQ(column(seven, "content"), "f1 added; f2 added; f3 added; f4 added; f5 added");
  EXPECT_EQ(column(seven, "source"), "auto_diff");
  EXPECT_EQ(confidence(seven), 0.5 + 0.1);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM observation_node_links l JOIN observations o ON o.id = l.observation_id "
            "WHERE o.file_change_id = " +
            std::to_string(seven) + " AND l.repo_alias = 'app'"),
      7);

  EXPECT_EQ(column(nothing, "content"), "<no observation>");
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_changes WHERE correlated = 0"), 0);
  EXPECT_EQ(correlate_file_changes(db, kNow), 0);  // each change once
}

TEST_F(CorrelatorTest, ACallCountsOnlyWithinTheWindowBeforeTheChange) {
  struct Case {
    int64_t logged_at;
    std::optional<std::string> file;
    std::optional<std::string> fqn;
    bool matches;
  };
  const Case cases[] = {
      {kChangeAt - kCallWindowSeconds, "src/w.rs", std::nullopt, true},
      {kChangeAt - kCallWindowSeconds - 1, "src/w.rs", std::nullopt, false},
      {kChangeAt + 1, "src/w.rs", std::nullopt, false},
      {kChangeAt - 1, std::nullopt, "src/w.rs::Widget::draw", true},  // by the fqn's path
      {kChangeAt - 1, "src/other.rs", "src/other.rs::f", false},
  };
  for (const Case& c : cases) {
    exec("DELETE FROM tool_call_log");
    call("expand_zarn_ref", c.file, c.fqn, c.logged_at);
    const int64_t id = change("src/w.rs");
    correlate_file_changes(db, kNow);
    EXPECT_EQ(column(id, "source"), c.matches ? "auto_correlate" : "<no observation>") << c.logged_at;
  }
}

TEST_F(CorrelatorTest, ChangesWithoutASessionGoToTheBackgroundSession) {
  const int64_t id = change("tests/auth_test.py", std::nullopt);
  diff(id, "tests/auth_test.py::test_password", "test_password added");
  EXPECT_EQ(correlate_file_changes(db, kNow), 1);
  EXPECT_EQ(column(id, "session_id"), "background");
  EXPECT_EQ(column(id, "category"), "testing");
  EXPECT_EQ(column(id, "embedding"), R"({"added":0.57735026,"password":0.57735026,"test":0.57735026})");
  EXPECT_EQ(text("SELECT agent_name || ' ' || status || ' ' || last_active_at FROM sessions WHERE id = "
                 "'background'"),
            "background active " + std::to_string(kNow));
}

TEST_F(CorrelatorTest, CategoriesAreTriedInOrder) {
  struct Case {
    std::string_view content;
    std::string_view fqns;
    std::optional<std::string_view> category;
  };
  const Case cases[] = {
      {"mock the password store", "", "testing"},
      {"we attest it", "", "testing"},
      {"after get_skeleton", "src/Auth.rs::Login", "security"},
      {"Throw on bad input", "", "error_handling"},
      {"modified README", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(categorize(c.content, c.fqns), c.category) << c.content;
}

TEST_F(CorrelatorTest, TheThirdForeignKeyFailureRebuildsTheTables) {
  zarn::testing::LogCapture logs;
  // Changes of a session deleted since: their observations cannot name it.
  const auto orphan_change = [&] {
    diff(change("src/gone.rs", "gone"), "src/gone.rs::f", "f added");
    exec("DELETE FROM sessions WHERE id = 'gone'");
  };
  for (int i = 0; i < 3; ++i) orphan_change();
  EXPECT_EQ(correlate_file_changes(db, kNow), 0);
  EXPECT_EQ(logs.messages(log::Level::warn),
            (std::vector<std::string>{"FK constraint error in correlator (1): FOREIGN KEY constraint failed",
                                      "FK constraint error in correlator (2): FOREIGN KEY constraint failed",
                                      "FK constraint error in correlator (3): FOREIGN KEY constraint failed",
                                      "Too many FK errors — rebuilding observation tables"}));
  EXPECT_EQ(logs.messages(log::Level::info),
            (std::vector<std::string>{"rebuild_observation_tables: cleaned 3 orphaned rows",
                                      "Rebuilt observation tables: 3 orphaned rows cleaned"}));
  EXPECT_EQ(fk_error_count, 0u);
  // The repair took the orphaned changes with their differences.
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_changes"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ast_diffs"), 0);

  orphan_change();
  EXPECT_EQ(correlate_file_changes(db, kNow), 0);
  EXPECT_EQ(fk_error_count, 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_changes WHERE correlated = 0"), 0);
}

TEST_F(CorrelatorTest, AntiPatternsCarryTheirTermMap) {
  session("s1");
  insert_anti_pattern(db, "s1", "thrashing: `a.rs` modified 6 times in 5 minutes", "error", "auto_pattern",
                      kNow);
  EXPECT_EQ(text("SELECT type || ' ' || source || ' ' || category || ' ' || confidence || ' ' || file_paths "
                 "FROM observations"),
            "error auto_pattern anti_pattern 0.8 []");
  EXPECT_NE(text("SELECT embedding FROM observations"), "{}");
  EXPECT_THROW(insert_anti_pattern(db, "nobody", "x", "error", "auto_pattern", kNow), Error);
}

}  // namespace
}  // namespace zarn::memory
