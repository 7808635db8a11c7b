#include "config/delivery_filter.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "support/sandbox.hpp"

namespace zarn::config {
namespace {

using testing::TempDir;
using M = DeliveryMatch;

DeliveryFilter filter_of(std::string_view rules) {
  return DeliveryFilter{".distignore", "/r", parse_delivery_rules(rules)};
}

TEST(DeliveryFilter, ClassifiesByTheLastRuleForThePathThenItsFolders) {
  struct Case {
    const char* rules;
    const char* path;
    M expected;
  };
  const Case cases[] = {
      {"*.log", "app.log", M::excluded},
      {"*.log", "logs/app.log", M::excluded},
      {"\xEF\xBB\xBF*.log\r\n", "logs/app.log", M::excluded},
      {"src/*.test.js", "src/a.test.js", M::excluded},
      {"src/*.test.js", "lib/src/a.test.js", M::no_rule},
      {"src/*.test.js", "src/x/a.test.js", M::no_rule},
      {"/build", "build/out.js", M::excluded},
      {"/build", "app/build/out.js", M::no_rule},
      {"docs/", "docs/a.md", M::excluded},
      {"docs/", "docs", M::no_rule},
      {"docs/\n!docs/keep.md", "docs/keep.md", M::kept},
      {"docs/\n!docs/keep.md", "docs/other.md", M::excluded},
      {"README.md", "readme.md", M::no_rule},
      {"tmp/**", "tmp/a/b.txt", M::excluded},
      {"tmp/**", "tmp", M::no_rule},
      {"[abc", "[abc", M::excluded},
      {"# note\n\n  \n", "x", M::no_rule},
      {"\\#hash\n\\!bang", "#hash", M::excluded},
      {"\\#hash\n\\!bang", "!bang", M::excluded},
      {"*.log\n!keep.log", "./keep.log", M::kept},
      {"a.txt  ", "a.txt", M::excluded},
      {"a.txt\\ ", "a.txt ", M::excluded},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_of(c.rules).classify(c.path), c.expected) << c.rules << " on " << c.path;
  }
  DeliveryFilter rooted{".distignore", "pkg", parse_delivery_rules("*.log")};
  EXPECT_EQ(rooted.classify("pkg/x.log"), M::excluded);
}

TEST(DeliveryFilter, RejectsAFileWithABrokenRule) {
  for (const char* rules : {"ok\nsrc/{a,b\n", "[z-a]\n", "x\\", "ok\n\xff\n"}) {
    EXPECT_THROW(parse_delivery_rules(rules), Error) << rules;
  }
}

TEST(DeliveryFilter, ChoosesTheRuleFile) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> files;  // name, content; a null content is a folder
    std::optional<std::string> source;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{".distignore", "a"}, {".npmignore", "b"}}, ".distignore"},
      {{{".npmignore", "b"}}, ".npmignore"},
      {{{".distignore", nullptr}, {".npmignore", "b"}}, ".npmignore"},
      {{{".distignore", "src/{a,b"}, {".npmignore", "b"}}, ".npmignore"},
      {{{".distignore", "src/{a,b"}}, std::nullopt},
      {{{"package.json", R"({"files": ["dist"]})"}, {".npmignore", "b"}}, std::nullopt},
      {{{"package.json", R"({"files": []})"}, {".npmignore", "b"}}, ".npmignore"},
      {{{"package.json", R"({"files": "dist"})"}, {".npmignore", "b"}}, ".npmignore"},
      {{{"package.json", "not json"}, {".npmignore", "b"}}, ".npmignore"},
      {{{".zarn/zarn.toml", "delivery_ignore = \"  .shipignore \"\n"}, {".shipignore", "x"}}, ".shipignore"},
      {{{".zarn/zarn.toml", "delivery_ignore = \".shipignore\"\n"}, {".distignore", "x"}}, std::nullopt},
      {{{".zarn/zarn.toml", "delivery_ignore = \"   \"\n"}, {".distignore", "x"}}, ".distignore"},
      {{{".zarn/zarn.toml", "delivery_ignore = 3\n"}, {".distignore", "x"}}, ".distignore"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, content] : c.files) {
      content ? (void)dir.write(name, content) : (void)fs::create_directories(dir.path() / name);
    }
    std::optional<DeliveryFilter> filter = load_delivery_ignore_rules(dir.path());
    EXPECT_EQ(filter ? std::optional(filter->source) : std::nullopt, c.source)
        << (c.files.empty() ? "" : c.files[0].first);
  }
  EXPECT_FALSE(load_delivery_ignore_rules(std::nullopt));

  TempDir comments;
  comments.write(".distignore", "# only a comment\n");
  std::optional<DeliveryFilter> filter = load_delivery_ignore_rules(comments.path());
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->classify("anything"), M::no_rule);
}

}  // namespace
}  // namespace zarn::config
