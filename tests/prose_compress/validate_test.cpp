#include "prose_compress/validate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "prose_compress/rules.hpp"

namespace zarn::prose_compress::validate {
namespace {

using Strings = std::vector<std::string>;

struct Case {
  std::string_view original;
  std::string_view compressed;
  Strings errors;
  Strings warnings;
};

TEST(Validate, ReportsWhatChanged) {
  const std::string bullets20 = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "- item\n";
    return s;
  }();
  const std::string bullets17 = bullets20.substr(0, 17 * 7), bullets16 = bullets20.substr(0, 16 * 7);
  const Case cases[] = {
      {"# A\ntext https://x.example/a ./p\n```\ncode\n```\n",
       "# A\ntext https://x.example/a ./p\n```\ncode\n```\n",
       {},
       {}},
      {"# A\n## B\n# C\n", "# A\n# C\n", {"Heading count mismatch: 3 vs 2"}, {"Heading text/order changed"}},
      {"## Setup\n", "### Setup\n", {}, {"Heading text/order changed"}},
      {"## Setup guide\n", "## Setup\n", {}, {"Heading text/order changed"}},
      {"#Title\n####### x\n", "", {R"(Content words dropped: ["#title", "x"])"}, {}},
      {"```\ncode\n```\n", "```\ncodE\n```\n", {"Code blocks not preserved exactly"}, {}},
      {"```\ncode\n```\n", "```\ncode\n```", {"Code blocks not preserved exactly"}, {}},
      {"see https://a.example/x. now",
       "see https://a.example/x now",
       {R"(URL mismatch: lost=["https://a.example/x."] added=["https://a.example/x"])"},
       {"Path mismatch: lost=1 added=1"}},
      {"https://a.example/\"q\\ and (https://b.example)",
       "",
       {R"(URL mismatch: lost=["https://a.example/\"q\\", "https://b.example"] added=[])",
        R"(Content words dropped: ["https://a.example/\"q\\", "https://b.example"])"},
       {"Path mismatch: lost=2 added=0"}},
      {"https://a.example twice https://a.example", "https://a.example twice", {}, {}},
      {"use src/main.cpp and C:\\x\\y",
       "use src/main.cpp",
       {R"(Content words dropped: ["c:\\x\\y"])"},
       {"Path mismatch: lost=1 added=0"}},
      {"run ./a/b", "run ./a/c", {R"(Content words dropped: ["/a/b"])"}, {"Path mismatch: lost=1 added=1"}},
      {bullets20, bullets17, {}, {}},
      {bullets20, bullets16, {}, {"Bullet count changed too much: 20 -> 16"}},
      {"no bullets", "- no\n- bullets\n", {}, {}},
  };
  for (const Case& c : cases) {
    ValidationResult r = validate(c.original, c.compressed, {});
    EXPECT_EQ(r.errors, c.errors) << c.original;
    EXPECT_EQ(r.warnings, c.warnings) << c.original;
    EXPECT_EQ(r.valid, c.errors.empty());
  }
}

// What a slipping rule or a model would do: each is refused.
TEST(Validate, RefusesLostCodeAndMeaning) {
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"Use this::\n\n    from app import create_app\n", "Use this::\n\n    app import create_app\n"},
      {".. code-block:: py\n\n   x = 1\n", ".. code-block:: py\n\n   x=1\n"},
      {"Run:\n\n    make all\n", "Run:\n\nmake all\n"},
      {"It is not a bug but a feature.", "not feature."},
      {"So what did that code do?", "code"},
      {"# Notes\n\nThe parser keeps the comment of each node.\n", "# Notes\n\nshort version"},
  };
  for (const auto& [original, compressed] : refused)
    EXPECT_FALSE(validate(original, compressed, {}).valid) << compressed;
  // Fillers, stop words without meaning, connectives, stock phrases and abbreviations may go.
  const std::string_view text =
      "In order to use the database, it is really simply there.\nThus, also the auth configuration.\n";
  for (const ProseLevel level : {ProseLevel::Lite, ProseLevel::Full, ProseLevel::Ultra}) {
    const std::string compressed = rules::compress(text, {.level = level});
    EXPECT_TRUE(validate(text, compressed, {}).valid) << compressed;
  }
  EXPECT_EQ(
      validate("keep a, b, c, d, e, f, g, h, i2, j, k2 and l", "and", {}).errors,
      Strings{R"(Content words dropped: ["keep", "b", "c", "d", "e", "f", "g", "h", "i2", "j"] and 2 more)"});
}

TEST(Validate, PreservedSymbolsThatTheOriginalHeld) {
  EXPECT_EQ(validate("Foo and Bar", "foo and Bar", {"", "Foo", "Bar", "Baz"}).errors,
            Strings{"Preserved symbol dropped: Foo"});
}

TEST(Validate, BulletsAndHeadingsFollowTheirPatterns) {
  // White space after a marker or "#" may run over line ends, and a match resumes where the last one ended.
  EXPECT_EQ(validate("-\n- a\n  * b\n+c\n", "x", {}).warnings,
            Strings{"Bullet count changed too much: 3 -> 0"});
  EXPECT_EQ(validate("- a\n- b\n", "- \n  - b\n", {}).warnings,
            Strings{"Bullet count changed too much: 2 -> 1"});
  EXPECT_EQ(validate("#\n\nTitle\n", "# Title\n", {}).warnings, Strings{});
}

TEST(Validate, StaysLinearOnHostileInput) {
  constexpr size_t kBytes = 500 * 1000;
  std::string fences;
  while (fences.size() < kBytes) fences += "```x\n";
  for (const std::string& text : {fences, std::string(kBytes, 'a'), std::string(kBytes, '\n'),
                                  std::string(kBytes, '#'), std::string(kBytes, '.')}) {
    EXPECT_TRUE(validate(text, rules::compress(text, {.level = ProseLevel::Ultra}), {}).valid);
  }
}

}  // namespace
}  // namespace zarn::prose_compress::validate
