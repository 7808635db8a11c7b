// The command line as users write it: which lines parse, which are refused, and what each prints.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "main/cli_test_support.hpp"

namespace zarn::main::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::exit_of;
using test::parse_line;
using test::parse_words;

struct Refusal {
  std::string_view line;
  std::string_view message;  // in the first line
};

TEST(CliParse, RefusesWhatTheDefinitionDoesNotHold) {
  const Refusal cases[] = {
      {"skel x", "the subcommand 'skel' wasn't recognized"},
      {"index --log-level debug", "unexpected argument '--log-level' found"},
      {"index --watch=yes", "unexpected value 'yes' for '--watch' found; no more were expected"},
      {"index --watch --watch", "the argument '--watch' cannot be used multiple times"},
      {"impact F --depth=-1", "invalid value '-1' for '--depth <DEPTH>': invalid digit found in string"},
      {"impact F --depth 3 --depth 4", "the argument '--depth <DEPTH>' cannot be used multiple times"},
      {"impact F --depth", "a value is required for '--depth <DEPTH>' but none was supplied"},
      {"impact F --dep 3", "unexpected argument '--dep' found"},
      {"impact F --depth=", "invalid value '' for '--depth <DEPTH>': cannot parse integer from empty string"},
      {"impact", "the following required argument was not provided: <FQN>"},
      {"flow A", "the following required argument was not provided: <END>"},
      {"flow A B C", "unexpected argument 'C' found"},
      {"capsule q --max-tokens abc", "invalid value 'abc' for '--max-tokens <MAX_TOKENS>': invalid digit"},
      {"capsule q --max-tokens 18446744073709551616", "number too large to fit in target type"},
      {"cap --tokens=-1", "invalid value '-1' for '--tokens <TOKENS>'"},
      {"cap --tokens +", "invalid digit found in string"},
      {"savings --since-ts -5", "a value is required for '--since-ts <SINCE_TS>' but none was supplied"},
      {"savings --since-ts=-9223372036854775809", "number too small to fit in target type"},
      {"savings --since-ts=9223372036854775808", "number too large to fit in target type"},
      {"usage-report --days 7x", "invalid value '7x' for '--days <DAYS>'"},
      {"daemon", "the following required argument was not provided: --workspace <WORKSPACE>"},
      {"shard --workspace w --shard-id 0",
       "the following required argument was not provided: --total-shards <TOTAL_SHARDS>"},
      {"merge-driver a b", "the following required argument was not provided: <THEIRS>"},
      {"answer", "the following required argument was not provided: <SYMBOLS>..."},
      {"search a b", "unexpected argument 'b' found"},
      {"search-hook --json", "unexpected argument '--json' found"},
      {"edit-hint x", "unexpected argument 'x' found"},
      {"shield report", "the subcommand 'report' wasn't recognized"},
      {"hooks install --repo-root",
       "a value is required for '--repo-root <REPO_ROOT>' but none was supplied"},
      {"--log-level info", "a subcommand is required but one was not provided"},
      {"index -V", "unexpected argument '-V' found"},
      {"index -x", "unexpected argument '-x' found"},
      {"-- index", "unexpected argument 'index' found"},
      {"help nothing", "the subcommand 'nothing' wasn't recognized"},
  };
  for (const Refusal& c : cases) {
    Exit exit = exit_of(parse_line(c.line));
    EXPECT_EQ(exit.status, 2) << c.line;
    EXPECT_EQ(exit.out, "") << c.line;
    EXPECT_TRUE(exit.err.starts_with("error: ")) << c.line;
    EXPECT_THAT(exit.err.substr(0, exit.err.find('\n')), HasSubstr(c.message)) << c.line;
    EXPECT_THAT(exit.err, HasSubstr("\nUsage: zarn-core")) << c.line;
  }
}

TEST(CliParse, ErrorPageNamesTheCommandAndWhereToLook) {
  EXPECT_EQ(exit_of(parse_line("flow A B C")).err,
            "error: unexpected argument 'C' found\n\nUsage: zarn-core flow [OPTIONS] <START> <END>\n\n"
            "For more information, try '--help'.\n");
  const Refusal tips[] = {
      {"skel x", "a similar subcommand exists: 'skeleton'"},
      {"sekleton x", "a similar subcommand exists: 'skeleton'"},
      {"index --wathc", "a similar argument exists: '--watch'"},
      {"impact F --dep 3", "a similar argument exists: '--depth'"},
      {"impact F --depht=3", "a similar argument exists: '--depth'"},
      {"hooks instal", "a similar subcommand exists: 'install'"},
  };
  for (const Refusal& c : tips) {
    EXPECT_THAT(exit_of(parse_line(c.line)).err, HasSubstr(fmt::format("\n  tip: {}\n", c.message)))
        << c.line;
  }
  for (std::string_view far : {"index --frobnicate", "zzz"}) {
    EXPECT_THAT(exit_of(parse_line(far)).err, Not(HasSubstr("tip:"))) << far;
  }
  EXPECT_THAT(exit_of(parse_line("daemon")).err,
              HasSubstr("Usage: zarn-core daemon [OPTIONS] --workspace <WORKSPACE>\n"));
}

TEST(CliParse, HelpFitsTheWidthItIsGiven) {
  const std::vector<std::string_view> words = {"help", "verify"};
  const Exit wide = exit_of(parse(words, [](std::string_view) { return std::nullopt; }));
  const Exit narrow = exit_of(parse(
      words, [](std::string_view) { return std::nullopt; }, 60));
  size_t longest = 0;
  for (std::string_view line : text::split(narrow.out, '\n'))
    longest = std::max(longest, text::char_count(line));
  EXPECT_LE(longest, 60u) << narrow.out;
  EXPECT_THAT(narrow.out, HasSubstr("\n      --json                   Emit raw JSON instead of the\n"
                                    "                               human report\n"));
  // The same words in the same order: only the breaks differ.
  EXPECT_EQ(text::collapse_whitespace(narrow.out), text::collapse_whitespace(wide.out));
  EXPECT_GT(text::split(narrow.out, '\n').size(), text::split(wide.out, '\n').size());
}

TEST(CliParse, InvalidUtf8IsRefusedInTextButNotInPaths) {
  std::string bad = "a\xff";
  Exit exit = exit_of(parse_words({"impact", bad}));
  EXPECT_EQ(exit.status, 2);
  EXPECT_THAT(exit.err, HasSubstr("invalid UTF-8 was detected in one or more arguments"));

  auto parsed = parse_words({"skeleton", bad});
  ASSERT_TRUE(std::holds_alternative<Cli>(parsed));
  EXPECT_EQ(std::get<Skeleton>(std::get<Cli>(parsed).command).file.native(), bad);
}

}  // namespace
}  // namespace zarn::main::cli
