#include "graph/query_engine/task_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/env_override.hpp"

namespace zarn::graph::query_engine {
namespace {

const std::string kBody = "\n\n## Steps to reproduce\n1. run it\n";

std::string issue(std::string_view title, std::string_view body = kBody) {
  return std::string(title).append(body);
}

TEST(Headline, NeedsAnIssueShapedBody) {
  const std::string title = "Parser crashes on empty input";
  EXPECT_EQ(extract_headline(issue(title)), title);
  EXPECT_EQ(extract_headline(issue("  " + title + " \r", "\r\n**Steps to reproduce**\r\nx")), title);
  EXPECT_EQ(extract_headline(issue(title, "\nTraceback (most recent call last):")), title);
  EXPECT_EQ(extract_headline(issue(title, "\n```\nx\n```")), title);
  EXPECT_EQ(extract_headline(issue(title, "\n" + std::string(200, 'x'))), title);
  EXPECT_EQ(extract_headline(issue(title, "\n" + std::string(199, 'x'))), std::nullopt);
  EXPECT_EQ(extract_headline(title), std::nullopt);  // one line: empty body
  EXPECT_EQ(extract_headline(""), std::nullopt);
  // Headings: at most 3 bytes past the prefix, any number of "#" and "**" before it.
  EXPECT_EQ(extract_headline(issue(title, "\n### Expected behavior\n")), title);
  EXPECT_EQ(extract_headline(issue(title, "\nExpected behaviour\n")), std::nullopt);
  EXPECT_EQ(extract_headline(issue(title, "\nExpected behavior:\n")), std::nullopt);
}

TEST(Headline, TitleRules) {
  struct Case {
    std::string_view title;
    bool kept;
  };
  constexpr Case kCases[] = {
      {"Parser crashes on empty input", true},
      {"Hi, parser crashes on empty input", false},
      {"HELLO parser crashes on empty input", false},
      {"Parser crashes on input:", false},
      {"Fix the crashes", true},  // 15 bytes
      {"Fix the crash!", false},  // 14 bytes
      {"Crash in_parser", true},  // two words, one code-shaped
      {"Documentation OVERHAUL", false},
      {"Überprüfung ausführen", false},  // capitalised and all lower-case
      {"Fix parseHeaderLine", true},
      {"#12 #13 #14 #15 #16", false},  // no subject word
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(extract_headline(issue(c.title)).has_value(), c.kept) << c.title;
  }
  EXPECT_TRUE(extract_headline(issue("Fix the " + std::string(192, 'a'))));  // 200 bytes
  EXPECT_FALSE(extract_headline(issue("Fix the " + std::string(193, 'a'))));
}

TEST(Headline, IsAViewIntoTheInputAndObeysTheSwitch) {
  const std::string text = issue("Parser crashes on empty input");
  {
    testing::EnvOverride on("ZARN_HEADLINE", std::nullopt);
    EXPECT_EQ(headline(text).data(), text.data());
    EXPECT_EQ(headline(text), "Parser crashes on empty input");
    EXPECT_EQ(headline("short"), "short");
  }
  for (const char* value : {"false", "00", ""}) {
    testing::EnvOverride set("ZARN_HEADLINE", value);
    EXPECT_EQ(headline(text), "Parser crashes on empty input") << value;
  }
  testing::EnvOverride off("ZARN_HEADLINE", "0");
  EXPECT_EQ(headline(text), text);
}

TEST(TaskText, QuotedStrings) {
  EXPECT_EQ(extract_quoted("say \"hi\" and \"bye\""), "hi");
  EXPECT_EQ(extract_quoted("a \"\" b"), "");
  EXPECT_EQ(extract_quoted("one \" only"), std::nullopt);
  EXPECT_EQ(extract_quoted("\u201Ctypographic\u201D"), std::nullopt);
}

TEST(TaskText, Questions) {
  EXPECT_EQ(normalize_question("  Q12: What's new in release 2.0?  "), "what s new in release 2 0");
  EXPECT_EQ(normalize_question("q3:how ÉTÉ"), "how été");
  EXPECT_EQ(normalize_question("quick: q"), "quick q");
  EXPECT_EQ(normalize_question("?!"), "");
  EXPECT_EQ(count_distinct_questions("no question here"), 0u);
  EXPECT_EQ(count_distinct_questions("Why? Why not? How does the parser handle errors? How does the parser "
                                     "handle errors?"),
            1u);
  EXPECT_EQ(count_distinct_questions("Intro. Where is the config file read? And where is it written?"), 2u);
}

}  // namespace
}  // namespace zarn::graph::query_engine
