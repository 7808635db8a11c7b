// The real program's command line: exit statuses and which stream each answer goes to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using ::testing::HasSubstr;

using testing::ZarnResult;

// Runs zarn-core with `args`; `env` adds variables for the run.
ZarnResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
  return testing::zarn_run({.args = std::move(args), .env = std::move(env)});
}

TEST(CliRun, VersionAndHelpGoToStandardOutput) {
  ZarnResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarn-core 3.2.0\n");
  EXPECT_EQ(version.err, "");
  ZarnResult help = run({"help", "impact"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: zarn-core impact [OPTIONS] <FQN>"));
  // Fitted to the width that COLUMNS gives, as to a terminal's.
  const ZarnResult narrow = run({"--help"}, {{"COLUMNS", "50"}});
  for (std::string_view line : text::split(narrow.out, '\n')) {
    EXPECT_LE(text::char_count(line), 50u) << line;
  }
}

TEST(CliRun, CommandLineErrorsExitTwoWithNothingOnStandardOutput) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"skel", "x"},
      {"index", "--log-level", "debug"},
      {"index", "--watch=yes"},
      {"impact", "F", "--depth=-1"},
      {"flow", "A", "B", "C"},
      {"setup", "--force", "-x"},
  };
  for (const auto& args : lines) {
    ZarnResult r = run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    EXPECT_NE(r.err, "") << ::testing::PrintToString(args);
  }
}

TEST(CliRun, SetupExplainsWhereItBelongs) {
  ZarnResult r = run({"setup", "--force", "-x"});
  EXPECT_EQ(r.err,
            "`setup` is not a command of zarn-core.\n\nRun these in the project:\n  zarn-core init\n"
            "  zarn-core setup-agents\n\nThe first builds the index and installs the git hooks.\n"
            "`zarn-core setup-agents` alone is NOT enough — it writes agent\n"
            "MCP entries only, and leaves the index, the daemon and the git hooks untouched.\n");
}

TEST(CliRun, BadLogDirectivesAreNamedAndTheCommandStillRuns) {
  ZarnResult r = run({"--log-level", "debug,llama=loud", "index", "/nonexistent-zarn-folder"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::StartsWith("ignoring `llama=loud`: error parsing level filter"));
  EXPECT_THAT(r.err, HasSubstr("\nError: /nonexistent-zarn-folder does not exist\n"));
  // A misspelt level would silence every message; the user is told.
  r = run({"--log-level", "inof", "index", "/nonexistent-zarn-folder"});
  EXPECT_THAT(r.err,
              ::testing::StartsWith("`inof` is not a log level (off, error, warn, info, debug, trace or "
                                    "0-5); it was taken as a target filter"));
  // A valid ZARN_LOG replaces the filter text, silently.
  EXPECT_EQ(
      run({"--log-level", "llama=loud", "index", "/nonexistent-zarn-folder"}, {{"ZARN_LOG", "warn"}}).err,
      "Error: /nonexistent-zarn-folder does not exist\n");
}

TEST(CliRun, CapDrainsALargeInputAndCountsWhatItDropped) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "line " + std::to_string(i) + "\n";
  const ZarnResult r = testing::zarn_run({.args = {"cap", "--tokens", "3"}, .input = input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("line 0\n\n[zarn: output capped here — 99999 more lines (~")) << r.out;
  EXPECT_EQ(testing::zarn_run({.args = {"cap"}, .input = "short\n"}).out, "short\n");
}

TEST(CliRun, CapPassesEverythingUnderTheLargestBudgets) {
  // Budgets whose byte count does not fit in 64 bits mean "no cap", not "nothing".
  for (const char* tokens : {"4611686018427387904", "18446744073709551615"}) {
    const ZarnResult r = testing::zarn_run({.args = {"cap", "--tokens", tokens}, .input = "one\ntwo\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one\ntwo\n") << tokens;
  }
}

}  // namespace
}  // namespace zarn
