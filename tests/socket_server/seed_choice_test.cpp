#include "socket_server/prompt/seed_choice.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server {
namespace {

using zarn::testing::EnvOverride;

Json pivot(std::string path, double score, std::string why, std::string content = "a\nb\n") {
  return {{"file_path", path},  {"relevance_score", score}, {"why", why},
          {"content", content}, {"start_line", 3},          {"end_line", 9}};
}

std::vector<std::string> paths(const std::vector<Json>& entries) {
  std::vector<std::string> out;
  for (const Json& e : entries) out.push_back(e["file_path"].get<std::string>());
  return out;
}

TEST(SeedBarTest, DefaultsAndTheEnvironmentsBar) {
  EnvOverride unset("ZARN_SEED_BAR", std::nullopt);
  EXPECT_EQ(seed_bar(true, false), 20.0);
  EXPECT_EQ(seed_bar(true, true), 12.0);
  EXPECT_EQ(seed_bar(false, false), std::nullopt);
  {
    EnvOverride bar("ZARN_SEED_BAR", "10");
    EXPECT_EQ(seed_bar(false, false), 10.0);
    EXPECT_EQ(seed_bar(true, true), 6.0);
  }
  {
    EnvOverride bar("ZARN_SEED_BAR", "1");
    EXPECT_EQ(seed_bar(true, true), 1.0);
  }
  EnvOverride bad("ZARN_SEED_BAR", " 5");
  EXPECT_EQ(seed_bar(true, false), 20.0);
}

TEST(SeedChoiceTest, DependentsKeyReadsTheNumberBeforeDependents) {
  EXPECT_EQ(dependents_sort_key("exact symbol match, 12 dependents"), 12u);
  EXPECT_EQ(dependents_sort_key("hub +7 dependents here"), 7u);
  EXPECT_EQ(dependents_sort_key("42"), 42u);
  EXPECT_EQ(dependents_sort_key("no count dependents"), 0u);
  EXPECT_EQ(dependents_sort_key(""), 0u);
}

TEST(SeedChoiceTest, StrongPivotsLeadAndDocumentationNeverShows) {
  EnvOverride gate("ZARN_SEED_GATE", std::nullopt);
  const Json pivots = Json::array({pivot("README.md", 40, "text"), pivot("src/a.go", 25, "name match"),
                                   pivot("src/b.go", 5, "weak"), pivot("src/c.go", 8, "session handler")});
  const SeedEvidence evidence{{"sessi"}, {}, {}};
  // b.go neither is strong nor meets a keyword; c.go meets one but a.go is strong.
  EXPECT_EQ(paths(choose_seed_entries(pivots, "prompt", evidence)),
            (std::vector<std::string>{"src/a.go", "src/c.go"}));
}

TEST(SeedChoiceTest, AnExactMatchClaimHoldsOnlyForANameThePromptHolds) {
  EnvOverride gate("ZARN_SEED_GATE", "strict");
  const Json pivots =
      Json::array({pivot("src/a.go", 30, "exact symbol match \"Parse\""), pivot("src/b.go", 3, "x")});
  const SeedEvidence keyword_in_a{{"src/a"}, {}, {}};
  EXPECT_EQ(paths(choose_seed_entries(pivots, "fix Parse now", {})), std::vector<std::string>{"src/a.go"});
  // Not named in the prompt: not strong; one keyword hit alone chooses nothing under the strict gate.
  EXPECT_TRUE(choose_seed_entries(pivots, "fix parsing now", keyword_in_a).empty());
  EnvOverride fallback("ZARN_SEED_GATE", std::nullopt);
  EXPECT_EQ(paths(choose_seed_entries(pivots, "fix parsing now", keyword_in_a)),
            std::vector<std::string>{"src/a.go"});
}

TEST(SeedChoiceTest, KeywordsInAFilesNamesAndClusteredFilesRankIt) {
  EnvOverride gate("ZARN_SEED_GATE", "strict");
  const Json pivots = Json::array({pivot("src/a.go", 10, "x"), pivot("src/b.go", 9, "y")});
  const SeedEvidence evidence{{"token", "expir"}, {{"src/b.go", 3}}, {{"src/b.go", "validatetoken expiry"}}};
  EXPECT_EQ(paths(choose_seed_entries(pivots, "p", evidence)), std::vector<std::string>{"src/b.go"});
}

TEST(SeedChoiceTest, ARetryGoesFirstOnlyWithPivotsItEarned) {
  const std::string_view prompt = "how does the csrf middleware reject a request with a bad referer header";
  const Json current = Json::array({pivot("middleware/csrf.py", 17, "symbol name matches query")});
  // Exact matches of names the retry was given, not the prompt, rank high but prove nothing.
  const Json unearned =
      Json::array({pivot("auth/tokens.py", 60, "exact symbol match (\"PasswordResetTokenGenerator\")"),
                   pivot("core/handlers.py", 59, "exact symbol match (\"ASGIRequest\")")});
  EXPECT_EQ(merge_retry_pivots(current, unearned, prompt), current);
  // A name the prompt writes as its words holds up; the current pivots stay ahead of what did not.
  Json retry = unearned;
  retry.push_back(pivot("middleware/csrf.py", 58, "exact symbol match (\"_reject\")"));
  retry.push_back(pivot("core/exceptions.py", 57, "exact symbol match (\"BadRequest\")"));
  retry[2]["start_line"] = 30;
  Json merged = merge_retry_pivots(current, retry, prompt);
  std::vector<std::string> order;
  for (const Json& p : merged) order.push_back(p["file_path"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"middleware/csrf.py", "core/exceptions.py", "middleware/csrf.py",
                                             "auth/tokens.py", "core/handlers.py"}));
}

TEST(SeedChoiceTest, AnUnnamedPromptNeedsTheLeadFilesNamesToHoldItsWords) {
  EnvOverride gate("ZARN_SEED_GATE", std::nullopt);
  const Json pivots = Json::array({pivot("db/transaction.py", 25, "high text relevance")});
  const struct {
    std::vector<std::string> stems;
    std::string names;
    bool seeded;
  } cases[] = {
      {{"thank", "looks", "commi", "branc"}, "commit set_autocommit savepoint_commit", false},
      {{"commi", "savep", "nested", "rollb", "atomi", "block", "except"}, "commit savepoint_commit", false},
      {{"commi", "savep", "nested", "rollb", "atomi"}, "commit savepoint_commit", true},  // 2 of 5
      {{"commi", "savep", "rollb", "atomi", "block", "nestd", "excep"},
       "commit savepoint_rollback atomic",
       true},
  };
  for (const auto& c : cases) {
    const SeedEvidence evidence{{}, {}, {{"db/transaction.py", c.names}}, c.stems, true};
    EXPECT_EQ(choose_seed_entries(pivots, "p", evidence).empty(), !c.seeded) << c.names;
    // The same lead for a prompt that names the code needs no such evidence.
    EXPECT_FALSE(
        choose_seed_entries(pivots, "p", {{}, {}, {{"db/transaction.py", c.names}}, c.stems, false}).empty());
  }
}

TEST(SeedRenderTest, CodeWithinBudgetListsTheRest) {
  EnvOverride chars("ZARN_SEED_CHARS", std::nullopt);
  const std::vector<Json> entries{pivot("src/big.go", 30, "a", std::string(5000, 'x') + "\nend\n"),
                                  pivot("src/next.go", 20, "b", std::string(4000, 'y') + "\nend\n"),
                                  pivot("src/one.go", 20, "c", "single line"), pivot("notes.mdx", 20, "d")};
  const std::string seed = render_seed(entries);
  EXPECT_NE(seed.find("\nsrc/big.go (lines 3-9) - a\n```\n"), std::string::npos);
  EXPECT_NE(seed.find("- src/next.go (lines 3-9) - b\n"), std::string::npos);
  EXPECT_NE(seed.find("- src/one.go (lines 3-9) - c\n"), std::string::npos);
  EXPECT_NE(seed.find("- notes.mdx (lines 3-9) - d\n"), std::string::npos);
  EXPECT_TRUE(seed.starts_with("zarn orientation (from this repo's local index"));
  EXPECT_TRUE(seed.ends_with("nearby code is orientation, not a checklist.\n"));
}

TEST(SeedRenderTest, TheCharacterBudgetCutsOnACharacterBoundary) {
  const std::vector<Json> entries{pivot("src/ä.go", 30, "ééé")};
  {
    EnvOverride chars("ZARN_SEED_CHARS", "0");
    EXPECT_EQ(render_seed(entries), "");
  }
  {
    // The header's 112 bytes, then "\nsrc/" and "ä", whose second byte would be byte 118.
    EnvOverride chars("ZARN_SEED_CHARS", " +118 ");
    EXPECT_EQ(render_seed(entries).size(), 117u);
  }
  EnvOverride chars("ZARN_SEED_CHARS", "-1");
  EXPECT_GT(render_seed(entries).size(), 400u);
}

}  // namespace
}  // namespace zarn::socket_server
