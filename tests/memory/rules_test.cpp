// Project rules by scope: prefixes both ways, one rule a pattern, only active rules.
#include "memory/rules.hpp"

#include <gtest/gtest.h>

#include "memory/fixture.hpp"

namespace zarn::memory {
namespace {

class RulesTest : public testing::MemoryRowsTest {
protected:
  void rule(std::string_view scope, std::string_view text, double confidence,
            std::string_view status = "active") const {
    db.connection()
        ->prepare(
            "INSERT INTO project_rules (scope_pattern, rule_text, confidence, status, created_at) "
            "VALUES (?, ?, ?, ?, 1)")
        .bind_all(scope, text, confidence, status)
        .run();
  }
  std::vector<std::string> texts(const std::vector<std::string>& scopes) const {
    std::vector<std::string> out;
    for (const ProjectRule& r : active_rules_for_scope(db, scopes)) out.push_back(r.rule_text);
    return out;
  }
};

TEST_F(RulesTest, RulesOfParentAndChildFoldersApply) {
  rule("src", "src rule", 0.5);
  rule("src/api", "api rule", 0.9);
  rule("src/api/v2", "v2 rule", 0.7);
  rule("src/ui", "ui rule", 0.99);
  rule("src/api", "weaker api rule", 0.8);  // same pattern: only the strongest shows
  rule("src/api", "candidate", 1.0, "candidate");
  rule("src/api", "gone", 1.0, "invalidated");

  EXPECT_EQ(texts({"src/api"}), (std::vector<std::string>{"api rule", "v2 rule", "src rule"}));
  EXPECT_EQ(texts({"SRC/API/v2/handlers"}), (std::vector<std::string>{"api rule", "v2 rule", "src rule"}));
  // Two scopes reaching one rule show it once, in confidence order.
  EXPECT_EQ(texts({"src/ui", "src/api"}),
            (std::vector<std::string>{"ui rule", "api rule", "v2 rule", "src rule"}));
  EXPECT_TRUE(texts({"lib"}).empty());
  EXPECT_TRUE(texts({}).empty());
  const auto rules = active_rules_for_scope(db, {"src/ui"});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0], (ProjectRule{"ui rule", 0.99, "src/ui"}));
}

TEST_F(RulesTest, EachScopeReadsItsFiveStrongestRules) {
  const char* patterns[] = {"a", "a/", "a/b", "a/b", "a/b/", "a/b/c", "a/b/c/"};
  for (int i = 0; i < 7; ++i) rule(patterns[i], "r" + std::to_string(i), 0.1 * (i + 1));
  // The five strongest are r6 to r2; r3 and r2 share a pattern.
  EXPECT_EQ(texts({"a/b/c/d"}), (std::vector<std::string>{"r6", "r5", "r4", "r3"}));
}

}  // namespace
}  // namespace zarn::memory
