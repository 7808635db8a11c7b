#include "mcp/pipeline/intent.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "mcp/pipeline/intent_keywords.hpp"

namespace zarn::mcp::pipeline {
namespace {

TEST(Intent, ClassifiesByTheFirstListThatMatches) {
  struct Case {
    std::string_view task;
    std::string_view intent;
  };
  const Case cases[] = {
      {"Fix the refactor of the login flow", "debug"},  // debug is tried before refactor
      {"clean up the handlers", "refactor"},            // a phrase
      {"unclean update", "refactor"},                   // phrases match inside words
      {"Add a page", "modify"},
      {"Explain how caching works", "explore"},
      {"", "explore"},
      {"l'errore nel parser", "debug"},       // the part after the apostrophe
      {"Problems with the build", "modify"},  // no stemming: "problems" is no keyword
      {"修复登录", "debug"},                  // ideographs are sought inside the text
      {"修", "explore"},                      // half of a two-character keyword
      {"コードをリファクタリングする", "refactor"},
      {"함수 이름 변경", "refactor"},                    // Hangul with a space, inside the text
      {"बग ठीक करो", "debug"},                           // Devanagari keywords keep their vowel signs
      {"Ошибка в парсере", "debug"},                     // lower-cased before matching
      {"PANIC: (crash!)", "debug"},                      // punctuation trimmed from words
      {"Consolidate the NULL POINTER checks", "debug"},  // an upper-case phrase
      {"the prefix-bug", "explore"},                     // a word is the whole piece between spaces
  };
  for (const Case& c : cases) EXPECT_EQ(classify_intent(c.task), c.intent) << c.task;
}

TEST(Intent, UnspacedKeywordsOfOneCharacterMatchNothing) {
  const std::vector<std::string_view> one = {"修"};
  const std::vector<std::string_view> two = {"修复"};
  EXPECT_FALSE(matches_any_keyword("修复", "修复", {}, one));
  EXPECT_TRUE(matches_any_keyword("修复", "修复", {}, two));
  // Sought in the text itself, not in its lower-cased copy.
  EXPECT_FALSE(matches_any_keyword("", "修复", {}, two));
}

TEST(Intent, WordsAreTrimmedPiecesAfterTheLastApostrophe) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"l'errore  nel\tparser", {"errore", "nel", "parser"}},
      {"don't", {"t"}},
      {"'quoted' (word), -- ...", {"quoted", "word"}},
      {"it's'", {"s"}},  // the closing apostrophe is trimmed first
      {"x'", {"x"}},
      {"a'b'", {"b"}},
      {"\u3000über\u3000", {"über"}},  // an ideographic space separates
      {"v2.0!", {"v2.0"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(intent_words(c.text), c.words) << c.text;
  // Words are lower-cased again, fully.
  EXPECT_EQ(intent_words("ÉCOLE"), std::vector<std::string>{"école"});
}

TEST(Intent, ShortQueriesMentionTestsByWholeTokens) {
  struct Case {
    std::string_view text;
    bool mentions;
  };
  const Case cases[] = {
      {"add Tests for the parser", true},
      {"the E2E suite", true},
      {"golden, fixtures", true},
      {"unit-test helpers", false},  // '-' and '_' join tokens
      {"test_utils", false},
      {"testing123", false},
      {"attest the result", false},
      {"ünit test", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mentions_tests(c.text), c.mentions) << c.text;

  std::string long_task = "please look at the tests";
  for (int i = 0; i < 20; ++i) long_task += " w";
  EXPECT_TRUE(mentions_tests(long_task));  // 25 words
  EXPECT_FALSE(mentions_tests(long_task + " w"));
}

TEST(Intent, KeywordTablesAreLowerCase) {
  for (auto list :
       {std::span<const std::string_view>(kDebugKeywords),
        std::span<const std::string_view>(kRefactorKeywords),
        std::span<const std::string_view>(kModifyKeywords), std::span<const std::string_view>(kTestWords)}) {
    for (std::string_view keyword : list) EXPECT_EQ(text::to_lower(keyword), keyword);
  }
}

TEST(Intent, NamesRoundTrip) {
  for (TaskIntent intent :
       {TaskIntent::explore, TaskIntent::modify, TaskIntent::debug, TaskIntent::refactor}) {
    EXPECT_EQ(intent_named(intent_name(intent)), intent);
  }
  EXPECT_EQ(intent_named("auto"), std::nullopt);
  EXPECT_EQ(intent_named("Debug"), std::nullopt);
}

}  // namespace
}  // namespace zarn::mcp::pipeline
