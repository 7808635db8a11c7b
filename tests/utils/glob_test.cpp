#include "utils/glob.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"

namespace zarn::utils {
namespace {

constexpr GlobOptions kCrossing{};  // exclude and secret patterns
constexpr GlobOptions kIgnoreFile{
    .literal_separator = true, .backslash_escape = true, .unclosed_class_is_literal = true};

struct MatchCase {
  const char* pattern;
  bool ignore_file;
  const char* text;
  bool expected;
};

TEST(Glob, MatchesWholeTextsByTheRulesOfEachFlavour) {
  const MatchCase cases[] = {
      // `*` and `?` cross "/" unless the separator is literal.
      {"*.pem", false, "certs/server.pem", true},
      {"*.pem", true, "certs/server.pem", false},
      {"src/*.js", true, "src/a.js", true},
      {"src/*.js", true, "src/x/a.js", false},
      {"a?c", false, "a/c", true},
      {"a?c", true, "a/c", false},
      {"*.log", false, "app.log.1", false},  // the whole text must match
      // "**" as a component: none or any folders.
      {"**/.env", false, ".env", true},
      {"**/.env", false, "config/deep/.env", true},
      {"**/.env", false, "config/x.env", false},
      {"**/.secret*", false, ".secrets/app/config.ts", true},
      {"**/secret.*", false, "secret.d/x", true},
      {"a/**/b", true, "a/b", true},
      {"a/**/b", true, "a/x/y/b", true},
      {"a/**/b", true, "ab", false},
      {"tmp/**", true, "tmp/a/b.txt", true},
      {"tmp/**", true, "tmp", false},
      {"tmp/**/*", true, "tmp/a/b.txt", true},
      {"**", true, "any/thing", true},
      {"a**b", true, "a/b", false},  // not a component: an ordinary star
      {"a**b", false, "axxb", true},
      // Classes and alternatives.
      {"[abc].txt", false, "b.txt", true},
      {"[!abc].txt", false, "b.txt", false},
      {"[!abc].txt", false, "d.txt", true},
      {"[a-c]x", false, "cx", true},
      {"[]]", false, "]", true},
      {"x[/]y", true, "x/y", false},
      {"src/{a,b}/*.ts", true, "src/b/m.ts", true},
      {"src/{a,b}/*.ts", true, "src/c/m.ts", false},
      {"{,x}y", false, "y", true},
      {"a,b", false, "a,b", true},
      // Backslashes: ordinary characters, or escapes.
      {"a\\b", false, "a\\b", true},
      {"\\*x", true, "*x", true},
      {"\\*x", true, "ax", false},
      {"[abc", true, "[abc", true},  // unclosed class: ordinary "["
      // Literals that a match need not contain together: split by a class, inside alternatives, or an
      // invalid byte that only decodes to the character written.
      {"x[yz", true, "x[yz", true},
      {"ab{cd,ef}gh", false, "abefgh", true},
      {"ab{cd,ef}gh", false, "abgh", false},
      {"\xEF\xBF\xBD.key", false, "\xFF.key", true},
      // Case and Unicode.
      {"README.md", true, "readme.md", false},
      {"?.txt", false, "é.txt", true},
      {"[é-ë]", false, "ê", true},
  };
  for (const MatchCase& c : cases) {
    Glob glob = Glob::compile(c.pattern, c.ignore_file ? kIgnoreFile : kCrossing);
    EXPECT_EQ(glob.matches(c.text), c.expected) << c.pattern << " on " << c.text;
  }
}

TEST(Glob, RejectsBrokenPatternsWithThePosition) {
  struct Case {
    const char* pattern;
    GlobOptions options;
    const char* message;
  };
  const Case cases[] = {
      {"src/[abc", kCrossing, "Pattern syntax error near position 4: unclosed character class; missing ']'"},
      {"[z-a]", kCrossing, "Pattern syntax error near position 0: invalid range pattern"},
      {"src/{a,b", kIgnoreFile,
       "Pattern syntax error near position 4: unclosed alternate group; missing '}'"},
      {"a}", kIgnoreFile, "Pattern syntax error near position 1: unopened alternate group; missing '{'"},
      {"{a,{b}}", kCrossing, "Pattern syntax error near position 3: nested alternate groups are not allowed"},
      {"x\\", kIgnoreFile, "Pattern syntax error near position 1: dangling '\\'"},
  };
  for (const Case& c : cases) {
    try {
      Glob::compile(c.pattern, c.options);
      ADD_FAILURE() << c.pattern << " compiled";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(Glob, StaysLinearOnPathologicalInput) {
  Glob glob = Glob::compile("*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(glob.matches(std::string(20000, 'a')));
}

TEST(GlobSet, MatchesWhenAnyMemberDoes) {
  GlobSet set;
  EXPECT_FALSE(set.matches("x"));
  set.add(Glob::compile("*.a"));
  set.add(Glob::compile("b/**"));
  EXPECT_TRUE(set.matches("q.a"));
  EXPECT_TRUE(set.matches("b/c"));
  EXPECT_FALSE(set.matches("c"));
}

}  // namespace
}  // namespace zarn::utils
