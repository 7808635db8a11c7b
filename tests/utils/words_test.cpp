#include "utils/words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarn::utils {
namespace {

std::string words(int n, std::string_view separator) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? std::string(separator) : "") + "w" + std::to_string(i);
  return out;
}

TEST(Words, ShortQueryCountsRunsBetweenUnicodeWhiteSpace) {
  EXPECT_TRUE(is_short_query(""));
  EXPECT_TRUE(is_short_query(words(25, " ")));
  EXPECT_FALSE(is_short_query(words(26, " ")));
  EXPECT_TRUE(is_short_query("  " + words(25, " \t\n ") + "  "));
  EXPECT_FALSE(is_short_query(words(26, "\u3000")));              // ideographic space separates
  EXPECT_TRUE(is_short_query(words(26, "\u200B")));               // zero-width space does not
  EXPECT_FALSE(is_short_query(words(20, " ") + " , . ; : ! ?"));  // punctuation counts as words
}

TEST(Words, SearchedPartEndsAtTheLastWholeWordWithinTheLimit) {
  const std::string exact(kMaxSearchedBytes, 'a');
  EXPECT_EQ(searched_part(exact), exact);  // not longer: the text itself

  // The limit falls inside "def", or right after "bc", which may not be whole either.
  const std::string head(kMaxSearchedBytes - 4, 'a');
  EXPECT_EQ(searched_part(head + " bc\tdef"), head + " bc");
  EXPECT_EQ(searched_part(head + "x bc def"), head + "x");

  // One word past the limit is cut inside it, never inside a character: "é" is two bytes.
  const std::string one_word = std::string(kMaxSearchedBytes - 1, 'a') + "\u00e9" + std::string(10, 'b');
  EXPECT_EQ(searched_part(one_word), std::string(kMaxSearchedBytes - 1, 'a'));
}

TEST(Words, TestFiles) {
  struct Case {
    std::string_view path;
    bool test;
  };
  constexpr Case kCases[] = {
      {"src/tests/util.rs", true},
      {"web/__mocks__/api.ts", true},
      {"a/e2e/login.spec.ts", true},
      {"pkg/foo_test.go", true},
      {"latest_spec.md", true},
      {"Test_Helpers.py", true},
      {"Button.Test.tsx", true},
      {"TESTS/x.rs", true},
      {"benches/speed.rs", true},
      {"tests.rs", false},
      {"contest/x.rs", false},
      {"src/testing/x.rs", false},
      {"specification.md", false},
      {"tests\\a.rs", false},
      {"tests\\test_a.rs", false},
      {"src/tests", false},
      {"", false},
      {"/", false},
      {"src/ÜBER_TEST.rs", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(is_test_file(c.path), c.test) << c.path;
}

TEST(Words, ContainsWholeWords) {
  struct Case {
    std::string_view word, text;
    bool found;
  };
  constexpr Case kCases[] = {
      {"Parser", "the parser's state", true},
      {"parse", "parser", false},
      {"file", "my_file", false},
      {"my_file", "open(my_file)", true},
      {"a.b", "a.b", false},
      {"", "", false},
      {"", "a  b", false},
      {"straße", "die STRAßE", true},  // ASCII case only, the rest compared as it stands
      {"straße", "die STRASSE", false},
      {"über", "x-über-y", true},
      {"ber", "über", false},   // a Unicode letter joins the run
      {"x", "x\u00A9y", true},  // below U+00AA: a separator
      {"end", "the end", true},
      {"the", "the end", true},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(contains_word(c.word, c.text), c.found) << c.word << " in " << c.text;
}

}  // namespace
}  // namespace zarn::utils
