#include "base/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"

namespace zarn {
namespace {

std::vector<std::string> texts(const Regex& re, std::string_view subject) {
  std::vector<std::string> out;
  for (const Regex::Match& m : re.find_all(subject)) out.emplace_back(m.span.in(subject));
  return out;
}

TEST(Regex, OffsetsAreBytesAndGroupsReportAbsence) {
  static const Regex re(R"((\d+)(x)?)");
  std::string subject = "é€ 42";  // 2 + 3 + 1 bytes before the digits
  auto m = re.search(subject);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->span.start, 6u);
  EXPECT_EQ(m->span.end, 8u);
  ASSERT_EQ(m->groups.size(), 2u);
  EXPECT_EQ(m->groups[0]->in(subject), "42");
  EXPECT_FALSE(m->groups[1]);
}

TEST(Regex, ClassesAndCaseFollowUnicode) {
  EXPECT_TRUE(Regex(R"(^\w+$)").matches("café"));
  EXPECT_TRUE(Regex(R"(^\d+$)").matches("٣٤"));
  EXPECT_TRUE(Regex("ÉTÉ", {.caseless = true}).contains("un été chaud"));
  EXPECT_EQ(texts(Regex(R"(\b\w+\b)"), "über straße"), (std::vector<std::string>{"über", "straße"}));
}

TEST(Regex, MatchesIsWholeSubject) {
  Regex re("ab|abc");
  EXPECT_TRUE(re.matches("abc"));  // the engine must try the second branch to reach the end
  EXPECT_FALSE(re.matches("abcd"));
  EXPECT_TRUE(re.contains("xabcd"));
  Regex lines("^b$", {.multiline = true});
  EXPECT_TRUE(lines.contains("a\nb\nc"));
  EXPECT_FALSE(Regex("^b$").contains("a\nb\nc"));
}

TEST(Regex, SearchFromKeepsTheTextBefore) {
  Regex re(R"((?<=a)b|\bc)");
  auto m = re.search("abac", 1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->span.start, 1u);
  EXPECT_FALSE(re.search("abac", 3));  // c follows a letter: no word boundary
  EXPECT_FALSE(re.search("ab", 9));
}

TEST(Regex, FindAllMovesOnByCharactersAfterEmptyMatches) {
  EXPECT_EQ(texts(Regex("a*"), "aab"), (std::vector<std::string>{"aa", "", ""}));
  std::vector<size_t> starts;
  for (const auto& m : Regex("").find_all("é€")) starts.push_back(m.span.start);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 2, 5}));
  EXPECT_EQ(texts(Regex("x*"), "éx"), (std::vector<std::string>{"", "x", ""}));
}

TEST(Regex, InvalidUtf8SubjectNeverFails) {
  Regex re(R"(\w+)");
  EXPECT_EQ(texts(re,
                  "ab\xFF\xC3"
                  "cd"),
            (std::vector<std::string>{"ab", "cd"}));
}

TEST(Regex, BadPatternThrowsWithOffset) {
  try {
    Regex re("a(b");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("a(b"), std::string::npos);
    EXPECT_NE(e.causes().at(0).find("byte 3"), std::string::npos);
  }
}

TEST(Regex, ThreadsShareOnePattern) {
  static const Regex re(R"(([a-z]+)-(\d+))");
  std::vector<std::jthread> threads;
  std::vector<int> hits(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &hits] {
      std::string subject = "k-" + std::to_string(t) + " word-" + std::to_string(t * 10);
      for (int i = 0; i < 2000; ++i) {
        auto all = re.find_all(subject);
        if (all.size() == 2 && all[1].groups[1]->in(subject) == std::to_string(t * 10)) ++hits[t];
      }
    });
  }
  threads.clear();
  EXPECT_EQ(hits, (std::vector<int>(4, 2000)));
}

}  // namespace
}  // namespace zarn
