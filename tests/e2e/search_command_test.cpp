// `zarn-core search` through the real program over a small indexed repository: symbols, then body lines
// that hold a term, code before documentation, in text and JSON; substrings with LIKE's wildcards taken
// literally, the cap, hostile queries and a repository without an index.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;
using testing::ZarnResult;

ZarnResult zarn(const fs::path& cwd, std::vector<std::string> args) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

class SearchCommand : public ::testing::Test {
protected:
  SearchCommand() {
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.write(
        "app.py",
        "from lib import helper\n\ndef first():\n    return helpers()\n\nclass Main:\n    def run(self):\n"
        "        return helper(1)\n");
    repo.write("util.py", "def abc_def():\n    return \"50%\"\n\ndef abcXdef():\n    return 5\n");
    repo.write(".github/scripts/tool.py", "def tool():\n    return helper\n");
    index();
  }
  void index() const {
    const ZarnResult r = zarn(repo.path(), {"index"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ZarnResult search(std::vector<std::string> args) const {
    args.insert(args.begin(), "search");
    return zarn(repo.path(), std::move(args));
  }
  testing::GitRepo repo;
};

// Whole words only ("helpers" is not "helper"), the innermost symbol, the declaration line not repeated,
// and the agent folder last.
constexpr std::string_view kHelperHits =
    "app.py:8: return helper(1)  (in app.py::Main::run)\n"
    "lib.py:1: function lib.py::helper\n"
    ".github/scripts/tool.py:2: return helper  (in .github/scripts/tool.py::tool)\n";

TEST_F(SearchCommand, ListsSymbolsAndReferencingLines) {
  ZarnResult r = search({"helper"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHelperHits);
  EXPECT_EQ(r.err, "");

  r = search({"helper", "--json"});
  const Json hits = json::parse(r.out);
  ASSERT_EQ(hits.size(), 3u) << r.out;
  EXPECT_EQ(hits[0], Json::parse(R"({"end_line": 8, "file": "app.py", "fqn": "app.py::Main::run",
      "in": "app.py::Main::run", "kind": "ref", "language": "python", "line": 8, "name": "run",
      "type": "method"})"));
  EXPECT_EQ(hits[1], Json::parse(R"({"end_line": 2, "file": "lib.py", "fqn": "lib.py::helper",
      "kind": "symbol", "language": "python", "line": 1, "name": "helper", "type": "function"})"));
  EXPECT_THAT(r.out, StartsWith("[\n  {\n    \"end_line\": 8,\n    \"file\": \"app.py\",\n"));

  EXPECT_EQ(search({"helper", "--files-only"}).out, "app.py\nlib.py\n.github/scripts/tool.py\n");
  EXPECT_EQ(search({"nosuchthing"}).status, 0);
  EXPECT_EQ(search({"nosuchthing"}).out, "");
}

TEST_F(SearchCommand, SubstringsTakeWildcardsLiterally) {
  // "_" is no wildcard: abcXdef stays out; "%" is no wildcard either.
  EXPECT_EQ(search({"--substring", "c_d"}).out, "util.py:1: function util.py::abc_def\n");
  EXPECT_EQ(search({"--substring", "0%"}).out,
            "util.py:1: function util.py::abc_def\nutil.py:2: return \"50%\"  (in util.py::abc_def)\n");
  // A part of a word matches as a substring, not as a token.
  EXPECT_THAT(search({"--substring", "elper"}).out, ::testing::HasSubstr("app.py:4: return helpers()  (in"));
  EXPECT_EQ(search({"elper"}).out, "");
}

TEST_F(SearchCommand, LimitSaysWhatItLeftOut) {
  ZarnResult r = search({"helper", "--limit", "2"});
  EXPECT_EQ(r.out, kHelperHits.substr(0, kHelperHits.find(".github")));
  EXPECT_EQ(r.err, "zarn: 1 more match(es) not shown (--limit 2)\n");
  r = search({"helper", "--limit", "3"});
  EXPECT_EQ(r.out, kHelperHits);
  EXPECT_EQ(r.err, "");
}

TEST_F(SearchCommand, HostileQueriesAnswerWithoutErrors) {
  for (const char* query : {"\"", "\"unterminated", "*", "NEAR(", "NEAR(a b)", "", "a OR", "x' OR 1=1 --",
                            "%", "_", "\\", "helper AND NOT"}) {
    for (const bool substring : {false, true}) {
      std::vector<std::string> args = {query};
      if (substring) args.push_back("--substring");
      const ZarnResult r = search(args);
      EXPECT_EQ(r.status, 0) << query << " " << r.err;
      EXPECT_EQ(r.err, "") << query;
    }
  }
  // "%" and "_" as substrings find only what holds them.
  EXPECT_EQ(search({"%", "--substring"}).out, search({"0%", "--substring"}).out);
}

TEST_F(SearchCommand, IndexingAgainGivesTheSameBytes) {
  const std::string text = search({"helper"}).out, json = search({"return", "--json"}).out;
  fs::remove_all(repo.path() / ".zarn");
  index();
  EXPECT_EQ(search({"helper"}).out, text);
  EXPECT_EQ(search({"return", "--json"}).out, json);
}

TEST(Search, WithoutAnIndexSaysSoAndCreatesNothing) {
  testing::TempDir dir;
  const ZarnResult r = zarn(dir.path(), {"search", "helper"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith("NOT SEARCHED (no index): "));
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn"));
}

}  // namespace
}  // namespace zarn
