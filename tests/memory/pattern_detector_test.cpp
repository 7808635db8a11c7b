// Project rules: the scope of an observation's paths, the rule's sentence, detection of candidates, their
// review and the invalidation of active rules.
#include "memory/pattern_detector.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/fixture.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86'400;

TEST(RuleScope, IsTheFolderThePathsShare) {
  struct Case {
    std::vector<std::string> paths;
    std::optional<std::string> scope;
  };
  const std::vector<Case> cases{
      {{"src/auth/login.rs", "src/auth/session.rs", "src/auth/token.rs"}, "src/auth"},
      {{"src/auth/login.rs", "src/api/routes.rs"}, "src"},
      {{"lib/a.rs", "src/b.rs"}, std::nullopt},
      {{"README.md"}, std::nullopt},
      {{"/x.rs"}, ""},
      {{"/x.rs", "/y.rs"}, std::nullopt},
      {{"src/auth/a.rs", "src/authz/b.rs"}, "src/auth"},
      {{"src/authz/b.rs", "src/auth/a.rs"}, "src"},
      {{"src/a.rs", "scripts/b.sh"}, "s"},
      {{"/a/x.rs", "/b/y.rs"}, std::nullopt},
      {{"app::src/auth/login.rs", "src/auth/token.rs"}, "src/auth"},
      {{"README.md", "docs/guide/a.md"}, "docs/guide"},
      {{"é/a.rs", "è/b.rs"}, std::nullopt},  // the two share a first byte, not a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rule_scope(c.paths), c.scope) << c.paths.front() << ", " << c.paths.back();
  }
}

TEST(RuleText, NamesTheCategoryOrSaysIt) {
  EXPECT_EQ(rule_text("security", "src/auth", "token, login"),
            "Security-sensitive patterns in src/auth: token, login");
  EXPECT_EQ(rule_text("error_handling", "src", ""), "Error handling conventions in src: ");
  EXPECT_EQ(rule_text("style", "src", "tabs"), "Recurring pattern in src (style): tabs");
}

TEST(KeyTerms, MostFrequentFirstTiesInByteOrderAtMostTen) {
  EXPECT_EQ(key_terms({"token token login", "session token login"}), "token, login, session");
  EXPECT_EQ(key_terms({"aa bb cc dd ee ff gg hh ii jj kk ll"}), "aa, bb, cc, dd, ee, ff, gg, hh, ii, jj");
  EXPECT_EQ(key_terms({"1 2 x", ""}), "");
}

// Observations as the correlator and the diff write them: what they are about, not how they are written.
TEST(KeyTerms, AreTheSubjectsOfTheObservations) {
  EXPECT_EQ(key_terms({"after get_skeleton(src/auth.py::check_password) — function `check_password` added to "
                       "src/auth.py",
                       "after get_context_capsule — `hash_password` signature changed; `hash_password` "
                       "implementation modified",
                       "modified src/auth.py", "thrashing: `src/auth.py` modified 4 times in 5 minutes"}),
            "password, check, hash");
}

class PatternDetectorTest : public testing::MemoryRowsTest {
protected:
  int64_t observe_auto(std::string_view path, std::string_view category, double confidence = 0.7,
                       int64_t at = kNow - 100, std::string_view source = "auto_correlate") const {
    return observe({.type = "auto",
                    .content = "checked token in " + std::string(path),
                    .created_at = at,
                    .source = std::string(source),
                    .category = std::string(category),
                    .confidence = confidence,
                    .file_paths = "[\"" + std::string(path) + "\"]"});
  }
  int64_t rule(std::string_view scope, double confidence, int64_t created_at,
               std::string_view status = "candidate",
               std::optional<int64_t> activated_at = std::nullopt) const {
    return *db.connection()
                ->prepare(
                    "INSERT INTO project_rules (scope_pattern, rule_text, confidence, status, category, "
                    "created_at, activated_at) VALUES (?, 'r', ?, ?, 'security', ?, ?) RETURNING id")
                .bind_all(scope, confidence, status, created_at, activated_at)
                .scalar_integer();
  }
  std::string status_of(int64_t id) const {
    return db.connection()
        ->prepare("SELECT status FROM project_rules WHERE id = ?")
        .bind_all(id)
        .scalar_text()
        .value_or("<deleted>");
  }
  void recorded(std::string_view path, int64_t at) const {
    db.connection()
        ->prepare("INSERT INTO file_changes (file_path, change_type, detected_at) VALUES (?, 'modified', ?)")
        .bind_all(path, at)
        .run();
  }
};

TEST_F(PatternDetectorTest, ThreeObservationsOfAFolderAndCategoryBecomeOneCandidate) {
  const int64_t first = observe_auto("src/auth/login.rs", "security", 0.6, kNow - 300);
  const int64_t second = observe_auto("src/auth/session.rs", "security", 0.7, kNow - 200);
  const int64_t third = observe_auto("src/auth/token.rs", "security", 0.8, kNow - 100);
  observe_auto("src/api/a.rs", "security");
  observe_auto("src/api/b.rs", "security");                         // two make no rule
  observe_auto("src/auth/x.rs", "", 0.7);                           // no category
  observe_auto("src/auth/y.rs", "security", 0.7, kNow - 8 * kDay);  // too old

  EXPECT_EQ(detect_patterns(db, kNow), 1u);
  auto lease = db.connection();
  auto row = lease->prepare(
      "SELECT scope_pattern, rule_text, confidence, status, category, source_observation_ids, "
      "observation_count, created_at FROM project_rules");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), "src/auth");
  EXPECT_EQ(row.text(1), "Security-sensitive patterns in src/auth: checked, token");
  EXPECT_NEAR(row.real(2), 0.7, 1e-12);
  EXPECT_EQ(row.text(3), "candidate");
  EXPECT_EQ(row.text(4), "security");
  EXPECT_EQ(row.text(5), fmt::format("[\"{}\",\"{}\",\"{}\"]", third, second, first));
  EXPECT_EQ(row.integer(6), 3);
  EXPECT_EQ(row.integer(7), kNow);
  EXPECT_FALSE(row.step());
}

TEST_F(PatternDetectorTest, ALiveRuleBlocksASecondCandidateAnInvalidatedOneDoesNot) {
  for (const char* path : {"src/auth/a.rs", "src/auth/b.rs", "src/auth/c.rs"}) observe_auto(path, "security");
  EXPECT_EQ(detect_patterns(db, kNow), 1u);
  EXPECT_EQ(detect_patterns(db, kNow + 300), 0u);
  exec("UPDATE project_rules SET status = 'active'");
  EXPECT_EQ(detect_patterns(db, kNow + 600), 0u);
  exec("UPDATE project_rules SET status = 'invalidated'");
  EXPECT_EQ(detect_patterns(db, kNow + 900), 1u);
}

TEST_F(PatternDetectorTest, UnreadablePathListsAreSkipped) {
  for (const char* paths : {"not json", "[]", "[1]", "{\"a\": \"src/auth/a.rs\"}"}) {
    observe({.type = "auto",
             .content = "x",
             .created_at = kNow - 10,
             .source = "auto_diff",
             .category = "security",
             .file_paths = paths});
  }
  observe_auto("src/auth/a.rs", "security");
  observe_auto("src/auth/b.rs", "security");
  EXPECT_EQ(detect_patterns(db, kNow), 0u);
}

TEST_F(PatternDetectorTest, CandidatesArePromotedKeptOrDroppedByConfidenceAndAge) {
  const int64_t review = kNow - kCandidateReviewSeconds;
  const int64_t too_young = rule("a", 0.9, review);
  const int64_t strong = rule("b", 0.7, review - 1);
  const int64_t middling = rule("c", 0.5, review - 1);
  const int64_t weak_3_days = rule("d", 0.4, kNow - 3 * kDay);
  const int64_t weak_8_days = rule("e", 0.4, kNow - 8 * kDay);

  EXPECT_EQ(promote_rules(db, kNow), 1u);
  EXPECT_EQ(status_of(too_young), "candidate");
  EXPECT_EQ(status_of(strong), "active");
  EXPECT_EQ(count("SELECT activated_at FROM project_rules WHERE status = 'active'"), kNow);
  EXPECT_EQ(status_of(middling), "candidate");
  EXPECT_EQ(status_of(weak_3_days), "candidate");
  EXPECT_EQ(status_of(weak_8_days), "<deleted>");
}

TEST_F(PatternDetectorTest, OnlyRecentWeakObservationsUnderTheScopeHoldAPromotionBack) {
  const int64_t old = kNow - 3 * kDay;
  const int64_t held = rule("src/auth", 0.8, old);
  const int64_t aliased = rule("src/db", 0.8, old);
  const int64_t free = rule("src/api", 0.8, old);
  observe_auto("src/auth/login.rs", "security", 0.3);
  observe_auto("app::src/db/pool.rs", "security", 0.3);
  observe_auto("lib/src/api/x.rs", "security", 0.3);                  // another folder
  observe_auto("src/api/y.rs", "security", 0.3, kNow - 3 * kDay);     // too old
  observe_auto("src/api/z.rs", "security", 0.4);                      // not weak
  observe_auto("src/api/w.rs", "security", 0.3, kNow - 10, "agent");  // not automatic

  EXPECT_EQ(promote_rules(db, kNow), 1u);
  EXPECT_EQ(status_of(held), "candidate");
  EXPECT_EQ(status_of(aliased), "candidate");
  EXPECT_EQ(status_of(free), "active");
}

TEST_F(PatternDetectorTest, AnActiveRuleFallsWhenMostOfItsFilesChanged) {
  const int64_t since = kNow - kDay;
  const int64_t two_of_three = rule("src/auth", 0.8, kNow - 9 * kDay, "active", since);
  const int64_t one_of_two = rule("src/api", 0.8, kNow - 9 * kDay, "active", since);
  const int64_t nothing_recorded = rule("src/none", 0.8, kNow - 9 * kDay, "active", since);
  const int64_t by_creation = rule("lib", 0.8, since, "active");
  const int64_t literal = rule("src/a_b", 0.8, kNow - 9 * kDay, "active", since);
  for (const char* path :
       {"src/auth/a.rs", "src/auth/b.rs", "src/auth/c.rs", "src/api/a.rs", "src/api/b.rs", "lib/a.rs"}) {
    recorded(path, since - 100);
  }
  for (const char* path : {"src/auth/a.rs", "src/auth/b.rs", "src/api/a.rs", "lib/a.rs", "src/aXb/new.rs"}) {
    recorded(path, since + 100);
  }
  recorded("src/auth/a.rs", since + 200);  // a file counts once

  EXPECT_EQ(promote_rules(db, kNow), 0u);
  EXPECT_EQ(status_of(two_of_three), "invalidated");
  EXPECT_EQ(count(fmt::format("SELECT invalidated_at FROM project_rules WHERE id = {}", two_of_three)), kNow);
  EXPECT_EQ(db.connection()
                ->prepare("SELECT invalidation_reason FROM project_rules WHERE id = ?")
                .bind_all(two_of_three)
                .scalar_text(),
            "scope_changed");
  EXPECT_EQ(status_of(one_of_two), "active");
  EXPECT_EQ(status_of(nothing_recorded), "active");
  EXPECT_EQ(status_of(by_creation), "invalidated");
  EXPECT_EQ(status_of(literal), "active");  // "_" is no wildcard
}

}  // namespace
}  // namespace zarn::memory
