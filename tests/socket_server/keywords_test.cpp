#include "socket_server/query/keywords.hpp"

#include <gtest/gtest.h>

namespace zarn::socket_server {
namespace {

using Words = std::vector<std::string>;

TEST(KeywordStems, KeepLongMeaningfulWordsOnce) {
  const struct {
    std::string_view text;
    Words stems;
  } cases[] = {
      {"Fix the login handler so sessions expire", {"login", "handl", "sessi", "expir"}},
      // Stop words, a plural of one, and a stop stem.
      {"the customer reports errors", {}},
      {"Handler handler HANDLER", {"handl"}},
      // Stems are cut on characters, and only ASCII letters are lowered.
      {"Überprüfung der Änderungen", {"Überp", "Änder"}},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_keyword_stems(c.text), c.stems) << c.text;
}

TEST(KeywordStems, ALongFirstParagraphStandsAlone) {
  const std::string rest = "\n\nmigration scheduler";
  EXPECT_EQ(extract_keyword_stems("alpha bravo charlie deltas echoes foxtrot" + rest),
            (Words{"alpha", "bravo", "charl", "delta", "echoe", "foxtr"}));
  EXPECT_EQ(extract_keyword_stems("alpha bravo" + rest), (Words{"alpha", "bravo", "migra", "sched"}));
}

TEST(KeywordStems, AtMostSixteen) {
  std::string text;
  for (char a = 'a'; a < 'a' + 20; ++a)
    for (char b : {'x', 'y'}) text += std::string(1, a) + b + "qqqq ";
  EXPECT_EQ(extract_keyword_stems(text).size(), kMaxKeywordStems);
}

TEST(AnswerTerms, KeepIdentifierLikeWordsTheOtherTextLacks) {
  const struct {
    std::string_view text, other, terms;
  } cases[] = {
      {"Use parseConfig and load_env, not cfg", "please load the config", "Use parseConfig load_env"},
      {"parseConfig", "PARSECONFIG here", ""},
      {"load", "download", ""},
      {"Token token TOKEN", "", "Token"},
      {"", "anything", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(new_answer_terms(c.text, c.other), c.terms) << c.text;
  std::string many;
  for (int i = 0; i < 30; ++i) many += "word" + std::to_string(i) + " ";
  EXPECT_EQ(new_answer_terms(many, ""), "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9");
}

TEST(PathInFolder, IgnoresSlashDirectionAndAsciiCase) {
  const struct {
    std::string_view path, folder;
    bool inside;
  } cases[] = {
      {"Src\\Lib\\a.rs", "src/lib/", true},
      {"src/library.rs", "src/lib", false},
      {"src/lib", "src/lib", true},
      {"src/a.rs", "/", false},
      {"src", "src/lib", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_matches_ci(c.path, c.folder), c.inside) << c.path << " " << c.folder;
}

}  // namespace
}  // namespace zarn::socket_server
