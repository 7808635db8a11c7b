// The real program's command line: exit statuses and which stream each answer goes to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/sandbox.hpp"

namespace zarn {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string shell_word(std::string_view word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs zarn-core with `args` through the shell, each word quoted; `prefix` sets variables for the run.
Outcome run(std::vector<std::string_view> args, std::string_view prefix = {}) {
  testing::TempDir dir;
  std::string line = std::string(prefix) + " " + shell_word(ZARN_CORE_BINARY);
  for (std::string_view a : args) line += " " + shell_word(a);
  line +=
      " >" + shell_word((dir.path() / "out").string()) + " 2>" + shell_word((dir.path() / "err").string());
  int raw = std::system(line.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out"), dir.read("err")};
}

TEST(CliRun, VersionAndHelpGoToStandardOutput) {
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarn-core 3.2.0\n");
  EXPECT_EQ(version.err, "");
  Outcome help = run({"help", "impact"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: zarn-core impact [OPTIONS] <FQN>"));
}

TEST(CliRun, CommandLineErrorsExitTwoWithNothingOnStandardOutput) {
  const std::vector<std::vector<std::string_view>> lines = {
      {},
      {"skel", "x"},
      {"index", "--log-level", "debug"},
      {"index", "--watch=yes"},
      {"impact", "F", "--depth=-1"},
      {"flow", "A", "B", "C"},
      {"setup", "--force", "-x"},
  };
  for (const auto& args : lines) {
    Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    EXPECT_NE(r.err, "") << ::testing::PrintToString(args);
  }
}

TEST(CliRun, SetupExplainsWhereItBelongs) {
  Outcome r = run({"setup", "--force", "-x"});
  EXPECT_EQ(r.err,
            "`setup` is not a command of zarn-core.\n\nRun these in the project:\n  zarn-core init\n"
            "  zarn-core setup-agents\n\nThe first builds the index and installs the git hooks.\n"
            "`zarn-core setup-agents` alone is NOT enough — it writes agent\n"
            "MCP entries only, and leaves the index, the daemon and the git hooks untouched.\n");
}

TEST(CliRun, CommandsNotBuiltEndWithTheErrorReport) {
  Outcome r = run({"impact", "F"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: the `impact` command is not built yet\n");
}

TEST(CliRun, BadLogDirectivesAreNamedAndTheCommandStillRuns) {
  Outcome r = run({"--log-level", "debug,llama=loud", "impact", "F"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::StartsWith("ignoring `llama=loud`: error parsing level filter"));
  EXPECT_THAT(r.err, HasSubstr("\nError: the `impact` command is not built yet\n"));
  // A valid ZARN_LOG replaces the filter text, silently.
  EXPECT_EQ(run({"--log-level", "llama=loud", "impact", "F"}, "ZARN_LOG=warn").err,
            "Error: the `impact` command is not built yet\n");
}

}  // namespace
}  // namespace zarn
