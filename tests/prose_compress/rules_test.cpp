#include "prose_compress/rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "prose_compress/rules/tokens.hpp"
#include "prose_compress/rules/word_tables.hpp"

namespace zarn::prose_compress::rules {
namespace {

using L = ProseLevel;

std::string run(std::string_view text, ProseLevel level, bool protect_keyword_lines = true,
                std::vector<std::string> preserve = {}) {
  return compress(
      text,
      {.preserve = std::move(preserve), .protect_keyword_lines = protect_keyword_lines, .level = level});
}

struct Case {
  ProseLevel level;
  std::string_view input;
  std::string_view expected;
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases)
    EXPECT_EQ(run(c.input, c.level), c.expected) << "level " << static_cast<int>(c.level) << ": " << c.input;
}

TEST(Compress, WordsByLevel) {
  expect_cases({
      {L::Full, "# The title\nIn order to run the tests, really use the database now.\n",
       "# The title\nrun tests, use database now.\n"},
      {L::Lite, "In order to run the tests", "to run the tests"},
      {L::Full, "In order to run the tests", "run tests"},
      {L::Lite, "It works, basically.", "It works,."},
      {L::Lite, "Basically.", ""},
      {L::Ultra, "The function returns a response.", "fn returns response."},
      {L::Ultra, "the response", "res"},
      {L::Lite, "therefore Thus, also x", "therefore Thus, also x"},
      {L::Full, "therefore Thus, also x", "therefore Thus, x"},
      {L::Ultra, "therefore Thus, also x", "x"},
      {L::Ultra, "DATABASE my_function database function", "DATABASE my_function DB fn"},
      {L::Ultra, "Done because of it", "Done → it"},
      {L::Full, "THE the x", "THE x"},
      {L::Lite, "ReallY really", "ReallY"},
      {L::Lite, "a   b\t\tc", "a b c"},
      {L::Lite, "  \treally  a   b  \r\n", "  \ta b  \r\n"},
      {L::Lite, "- **Really** important", "- **Really** important"},
      {L::Lite, "1. really x\n* basically y", "1. x\n* y"},
      {L::Lite, "MAKE SURE TO run; ma\u212Ae \u017Fure to stop", "ensure run; ensure stop"},
      {L::Lite, "within order to, in order tomorrow", "within order to, in order tomorrow"},
      {L::Lite, "Voglio al fine di capire", "Voglio per capire"},
  });
}

TEST(Compress, KeepsNegations) {
  expect_cases({
      {L::Full, "Do not delete the cache.", "Do not delete cache."},
      {L::Ultra, "Do not delete the database", "Do not delete DB"},
      {L::Full, "Il ne faut pas le faire", "ne faut pas"},
      {L::Full, "Das ist nicht kein Problem", "nicht kein Problem"},
  });
  for (std::string_view negation :
       {"not", "no",     "non",   "pas", "ne",      "nicht", "kein", "niet", "nie", "yok",
        "mai", "jamais", "nigdy", "не",  "никогда", "不",    "لا",   "لم",   "لن",  "नहीं"}) {
    std::string line = "the " + std::string(negation) + " x";
    EXPECT_EQ(run(line, L::Ultra), std::string(negation) + " x") << negation;
  }
}

TEST(Compress, ProtectsLinesAndSpans) {
  expect_cases({
      {L::Full, "## The really title\n   # the indented\n", "## The really title\n   # the indented\n"},
      {L::Lite, "#hashtag really", "#hashtag really"},
      {L::Lite, "####### really", "#######"},
      {L::Lite, "see [V-REF:3fa9] really", "see [V-REF:3fa9] really"},
      {L::Lite, "see [V-REF:] really", "see [V-REF:]"},
      {L::Lite, "  note really important", "  note really important"},
      {L::Lite, "This is `really` basically fine.", "This is `really` fine."},
      {L::Full, "Use the `foo", "Use `foo"},
      {L::Full, "the `a` the `b", "`a`  `b"},
      {L::Lite, "really `", "`"},
  });
  EXPECT_EQ(run("  note really important", L::Lite, false), "  note important");
  EXPECT_EQ(run("notes really", L::Lite), "notes");
}

// Code in every form the markup knows passes byte for byte, and a sentence keeps what it says.
TEST(Compress, KeepsCodeAndMeaningOfRealDocs) {
  constexpr std::string_view kRstLiteral =
      "To start the app, use this::\n\n    from app import create_app\n    app = create_app()\n\n"
      "Then the rest of the guide.\n";
  constexpr std::string_view kRstDirective =
      ".. code-block:: python\n   :linenos:\n\n   from app import create_app\n   if the app is up:\n"
      "       print(\"it is\")\n\nThe app is up.\n";
  constexpr std::string_view kMarkdownIndented =
      "Install it with:\n\n    pip install the-app\n    from app import create_app\n\nThat is all.\n";
  constexpr std::string_view kRstTitle = "What is it for\n==============\n\nIt is for the tests.\n";
  constexpr std::string_view kSession = "Try it:\n\n>>> from app import x\n>>> x is not None\nTrue\n";
  constexpr std::string_view kTable =
      "=====  =====\nA      B\n=====  =====\nthe    is\n=====  =====\n\nA table of the words.\n";
  expect_cases({
      {L::Full, kRstLiteral,
       "To start the app, use this::\n\n    from app import create_app\n    app = create_app()\n\n"
       "rest guide.\n"},
      {L::Full, kRstDirective,
       ".. code-block:: python\n   :linenos:\n\n   from app import create_app\n   if the app is up:\n"
       "       print(\"it is\")\n\napp up.\n"},
      {L::Ultra, kMarkdownIndented,
       "Install it\n\n    pip install the-app\n    from app import create_app\n\nThat all.\n"},
      {L::Full, kRstTitle, "What is it for\n==============\n\nIt tests.\n"},
      {L::Full, kSession, "Try it:\n\n>>> from app import x\n>>> x is not None\nTrue\n"},
      {L::Full, kTable, "=====  =====\nA      B\n=====  =====\nthe    is\n=====  =====\n\ntable words.\n"},
      {L::Full, "It is not a bug but a feature.", "It not bug but feature."},
      {L::Full, "So what did that code do?", "what did that code do?"},
      {L::Full, "Ask for help in the note about the comment.", "Ask help note comment."},
      {L::Full, "Use ``from app import x`` or ``a `b` c`` here.",
       "Use ``from app import x`` or ``a `b` c`` here."},
      {L::Full, "A list item that\n  goes on here and\n  ends.", "list item that\n  goes here\n  ends."},
      {L::Full, "which\nare `still` the `x` and\n", "which\n`still`  `x` \n"},
  });
}

TEST(Compress, ProtectsFencedCode) {
  expect_cases({
      {L::Full, "the x\n```py\nthe really\n```\nthe y\n", "x\n```py\nthe really\n```\ny\n"},
      {L::Full, "~~~\nthe\n~~~", "~~~\nthe\n~~~"},
      // Closed only by the same character, at least as long, with nothing after it.
      {L::Lite, "```\nreally x\n~~~\n", "```\nx\n~~~\n"},
      {L::Lite, "````\nreally\n```\nreally\n````\n", "````\nreally\n```\nreally\n````\n"},
      {L::Lite, "````\nreally\n```\n", "````\n\n```\n"},
      {L::Lite, "```\nreally\n``` x\nreally", "```\n\n``` x\n"},
      {L::Lite, "```\nreally x\n", "```\nx\n"},
      {L::Lite, "    ```\nreally\n    ```\n", "    ```\n\n    ```\n"},
  });
}

TEST(Compress, PreservesWordsAndLevelZero) {
  EXPECT_EQ(run("database databases, function", L::Ultra, true, {"database"}), "database databases, fn");
  EXPECT_EQ(run("database databases,", L::Ultra), "DB databases,");
  const std::string mixed = "# really\n\nthe x  \n```\nthe\n```\nreally\n\n";
  EXPECT_EQ(run(mixed, L::None), mixed);
  for (ProseLevel level : {L::None, L::Lite, L::Full, L::Ultra}) {
    EXPECT_EQ(run("", level), "");
    std::string out = run(mixed, level);
    EXPECT_EQ(std::ranges::count(out, '\n'), std::ranges::count(mixed, '\n'));
  }
}

// Compression runs on every docstring at indexing: inputs built to defeat naive scans must stay linear.
TEST(Compress, StaysLinearOnHostileInput) {
  constexpr size_t kBytes = 500 * 1000;
  std::string fences;
  while (fences.size() < kBytes) fences += "```x\n";
  std::string falling;  // openers of ever shorter fences, each closed by nothing
  for (size_t n = 900; n >= 3 && falling.size() < kBytes; --n)
    falling += std::string(n, '`') + "y\n" + std::string(200, '\n');
  const std::string word(kBytes, 'a');
  for (const std::string& text :
       {fences, falling, word, std::string(kBytes, '\n'), std::string(kBytes, '#')}) {
    EXPECT_EQ(run(text, L::Ultra).size(), text.size());
  }
}

TEST(Levels, ParseNames) {
  const std::pair<std::string_view, ProseLevel> cases[] = {
      {"", L::Lite},       {"0", L::None},    {"off", L::None},     {" NONE ", L::None}, {"1", L::Lite},
      {"light", L::Lite},  {"2", L::Full},    {"Default", L::Full}, {"full", L::Full},   {"3", L::Ultra},
      {"ULTRA", L::Ultra}, {"max", L::Ultra}, {"ful", L::Lite},     {"4", L::Lite},
  };
  for (const auto& [name, level] : cases) EXPECT_EQ(parse_level(name), level) << name;
}

TEST(WordTables, AbbreviateWholeWords) {
  EXPECT_EQ(abbreviate("Database"), "DB");
  EXPECT_EQ(abbreviate("DATABASE"), "DB");
  EXPECT_EQ(abbreviate("Responses"), "reses");
  EXPECT_EQ(abbreviate("because"), "→");
  EXPECT_EQ(abbreviate("database,"), std::nullopt);
  EXPECT_EQ(abbreviate("Databases."), std::nullopt);
  EXPECT_TRUE(is_filler_word("évidemment"));
  EXPECT_TRUE(is_connective("así"));
  EXPECT_FALSE(is_connective("Thus"));
}

TEST(Tokens, WordShapes) {
  for (std::string_view word : {"a::b", "std::fs", "my_function", "HashMap", "DB", "config.toml", "a.b.c"})
    EXPECT_TRUE(is_symbol_token(word)) << word;
  for (std::string_view word : {"a::", "::a", "_x", "x_", "Hashmap", "D", "Db", "a.", ".a", "día_x"})
    EXPECT_FALSE(is_symbol_token(word)) << word;
  for (std::string_view word : {"https://x", "http://", "www.x", "my-site.io", "naïve.com/x", "x.dev"})
    EXPECT_TRUE(is_url_token(word)) << word;
  for (std::string_view word : {"x.comma", "x.org.uk", ".com", "ftp://x", "a b.com"})
    EXPECT_FALSE(is_url_token(word)) << word;
  for (std::string_view word : {"./src", "../x", "/", "a/b", "x/-y", "a/é"})
    EXPECT_TRUE(is_path_token(word)) << word;
  for (std::string_view word : {"a/", "a//", "-/", "a.b"}) EXPECT_FALSE(is_path_token(word)) << word;
  for (std::string_view word : {"3", "-12", "3.14%", "40%", "v2", "v2.1-rc", "٣٤"})
    EXPECT_TRUE(is_number_token(word)) << word;
  for (std::string_view word : {"-", "3.", "3.1.2", "%", "v", "vx", "1e5", "²"})
    EXPECT_FALSE(is_number_token(word)) << word;
}

}  // namespace
}  // namespace zarn::prose_compress::rules
