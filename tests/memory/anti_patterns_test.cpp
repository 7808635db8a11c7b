// Anti-patterns of the active session: dead ends once each, file thrashing within its window, and the
// duplicate checks that compare whole paths.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/correlator.hpp"
#include "memory/fixture.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kNow = 1'700'000'000;

class AntiPatternTest : public testing::MemoryRowsTest {
protected:
  void SetUp() override {
    session("s1");
    session("s2");
  }
  int64_t change(std::string_view path, int64_t at, std::string_view session_id = "s1") const {
    return *db.connection()
                ->prepare(
                    "INSERT INTO file_changes (file_path, change_type, detected_at, session_id) "
                    "VALUES (?, 'modified', ?, ?) RETURNING id")
                .bind_all(path, at, session_id)
                .scalar_integer();
  }
  void diff(std::string_view fqn, std::string_view type, int64_t at,
            std::string_view session_id = "s1") const {
    db.connection()
        ->prepare(
            "INSERT INTO ast_diffs (file_change_id, symbol_fqn, diff_type, summary, detected_at) "
            "VALUES (?, ?, ?, '', ?)")
        .bind_all(change(fqn, at, session_id), fqn, type, at)  // a file of its own
        .run();
  }
  void thrash(std::string_view path, int times, int64_t last_at = kNow - 10) const {
    for (int i = 0; i < times; ++i) change(path, last_at - i);
  }
  std::vector<std::string> contents() const {
    auto lease = db.connection();
    auto statement = lease->prepare(
        "SELECT content FROM observations WHERE session_id = 's1' AND source = 'auto_pattern' "
        "AND type = 'error' AND category = 'anti_pattern' ORDER BY id");
    std::vector<std::string> found;
    while (statement.step()) found.push_back(statement.text(0));
    return found;
  }
};

TEST_F(AntiPatternTest, ASymbolAddedThenRemovedIsADeadEndOnce) {
  diff("a.py::kept", "added", kNow - 100);
  diff("a.py::tried", "added", kNow - 90);
  diff("a.py::tried", "removed", kNow - 50);
  diff("a.py::tried", "removed", kNow - 40);  // a second removal is the same dead end
  diff("a.py::same_time", "added", kNow - 30);
  diff("a.py::same_time", "removed", kNow - 30);
  diff("a.py::backwards", "removed", kNow - 80);
  diff("a.py::backwards", "added", kNow - 70);
  diff("a.py::elsewhere", "added", kNow - 90, "s2");
  diff("a.py::elsewhere", "removed", kNow - 50, "s2");

  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow), 1u);
  EXPECT_EQ(contents(),
            std::vector<std::string>{"dead-end: `a.py::tried` was added then removed in this session"});
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow + 60), 0u);
  EXPECT_EQ(contents().size(), 1u);
}

TEST_F(AntiPatternTest, AtMostTenNewDeadEndsAPassTheRestLater) {
  for (int i = 0; i < 12; ++i) {
    diff("f" + std::to_string(i), "added", kNow - 100);
    diff("f" + std::to_string(i), "removed", kNow - 50 + i);
  }
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow), 10u);
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow + 60), 2u);
  EXPECT_EQ(contents().back(), "dead-end: `f11` was added then removed in this session");
}

TEST_F(AntiPatternTest, FourChangesWithinFiveMinutesAreThrashing) {
  thrash("four.rs", 4);
  thrash("three.rs", 3);
  thrash("edge.rs", 3);
  change("edge.rs", kNow - kThrashingWindowSeconds);  // on the window's edge: outside
  thrash("other.rs", 5);
  for (int i = 0; i < 4; ++i) change("theirs.rs", kNow - 10, "s2");

  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow), 2u);
  EXPECT_EQ(contents(), (std::vector<std::string>{"thrashing: `four.rs` modified 4 times in 5 minutes",
                                                  "thrashing: `other.rs` modified 5 times in 5 minutes"}));
}

TEST_F(AntiPatternTest, AThrashingFileIsReportedAgainOnlyAfterTheWindow) {
  thrash("a.rs", 4);
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow), 1u);
  thrash("a.rs", 2, kNow + 50);
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow + 60), 0u);  // 6 changes now, still the same report
  thrash("a.rs", 4, kNow + 290);
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow + kThrashingWindowSeconds), 1u);  // the report is 300 s old
  EXPECT_EQ(contents().back(), "thrashing: `a.rs` modified 6 times in 5 minutes");
}

TEST_F(AntiPatternTest, AReportOnlySuppressesItsOwnWholePath) {
  for (const char* reported : {"data.rs", "src/%.rs", "A.rs"}) {
    insert_anti_pattern(db, "s1", fmt::format("thrashing: `{}` modified 4 times in 5 minutes", reported),
                        "error", "auto_pattern", kNow - 10);
  }
  thrash("a.rs", 4);
  thrash("src/x.rs", 4);
  EXPECT_EQ(detect_anti_patterns(db, "s1", kNow), 2u);
}

}  // namespace
}  // namespace zarn::memory
