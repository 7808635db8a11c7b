// What a parsed line holds: defaults, conversions, lists and sub-commands; and the help and version pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/cli_test_support.hpp"

namespace zarn::main::cli {
namespace {

using test::command_of;
using test::exit_of;
using test::parse_line;
using test::parse_words;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(CliValues, DefaultsAndNumbers) {
  Impact impact = command_of<Impact>("impact Foo");
  EXPECT_EQ(impact.fqn, "Foo");
  EXPECT_EQ(impact.depth, 5u);
  EXPECT_EQ(impact.format, "tree");
  EXPECT_FALSE(impact.cross_repo);
  EXPECT_EQ(command_of<Impact>("impact Foo --depth +7").depth, 7u);
  EXPECT_EQ(command_of<Impact>("impact Foo --depth 010").depth, 10u);  // decimal, never octal
  EXPECT_EQ(command_of<Capsule>("capsule q --max-tokens=18446744073709551615").max_tokens, UINT64_MAX);

  Capsule capsule = command_of<Capsule>("capsule q --repos a,b");
  EXPECT_EQ(capsule.repos, "a,b");
  EXPECT_EQ(capsule.max_tokens, 8000u);
  EXPECT_EQ(capsule.format, "markdown");

  EXPECT_EQ(command_of<Cap>("cap").tokens, 400u);
  EXPECT_EQ(command_of<Cap>("cap --tokens +50").tokens, 50u);
  Savings savings = command_of<Savings>("savings --since-ts=-5");
  EXPECT_EQ(savings.since_ts, -5);
  EXPECT_EQ(savings.days, 30);
  EXPECT_EQ(command_of<Savings>("savings --since-ts=-9223372036854775808").since_ts, INT64_MIN);
  EXPECT_FALSE(command_of<Savings>("savings --export").since_ts.has_value());
  EXPECT_TRUE(command_of<Savings>("savings --export").export_report);

  Shard shard = command_of<Shard>("shard --workspace w --shard-id 0 --total-shards 2");
  EXPECT_EQ(shard.workspace, "w");
  EXPECT_EQ(shard.total_shards, 2);
  EXPECT_EQ(shard.bind, "127.0.0.1:7800");
  EXPECT_EQ(shard.max_open_dbs, 16u);
  EXPECT_EQ(command_of<BulkIndex>("bulk-index --workspace w").concurrency, 4u);
  LspIndex lsp = command_of<LspIndex>("lsp-index --workspace w");
  EXPECT_FALSE(lsp.repo.has_value());
  EXPECT_EQ(lsp.max_files, 0u);
  EXPECT_EQ(command_of<ReadHint>("read-hint").protocol, "claude");
  EXPECT_EQ(command_of<BashCap>("bash-cap --protocol cursor").protocol, "cursor");
}

TEST(CliValues, ListsPositionalsAndTheEndOfOptions) {
  Answer answer = command_of<Answer>("answer Foo --ext rs Bar --ext=ts");
  EXPECT_EQ(answer.symbols, (std::vector<std::string>{"Foo", "Bar"}));
  EXPECT_EQ(answer.ext, (std::vector<std::string>{"rs", "ts"}));
  EXPECT_EQ(answer.callers, 8u);
  EXPECT_EQ(answer.under, "");
  EXPECT_FALSE(answer.require_all);

  EXPECT_EQ(command_of<main::Setup>("setup --force -x y")._rest,
            (std::vector<std::string>{"--force", "-x", "y"}));
  EXPECT_EQ(command_of<main::Setup>("setup x --help")._rest, (std::vector<std::string>{"x", "--help"}));
  EXPECT_TRUE(command_of<main::Setup>("setup")._rest.empty());

  EXPECT_EQ(command_of<Impact>("impact -- -x").fqn, "-x");
  EXPECT_EQ(command_of<Impact>("impact -").fqn, "-");
  EXPECT_EQ(command_of<Savings>("savings --label=-x").label, "-x");
  EXPECT_EQ(std::get<Search>(std::get<Cli>(parse_words({"search", "a b"})).command).query, "a b");
  EXPECT_FALSE(command_of<Index>("index").dir.has_value());
}

TEST(CliValues, SubCommands) {
  Hooks hooks = command_of<Hooks>("hooks install");
  ASSERT_TRUE(std::holds_alternative<Hooks::Install>(hooks.command));
  EXPECT_FALSE(std::get<Hooks::Install>(hooks.command).repo_root.has_value());
  EXPECT_EQ(std::get<Hooks::Remove>(command_of<Hooks>("hooks remove --repo-root r").command).repo_root, "r");
  EXPECT_TRUE(std::get<DaemonCmd::Logs>(command_of<DaemonCmd>("daemon-cmd logs --follow").command).follow);
  EXPECT_TRUE(
      std::holds_alternative<DaemonCmd::Restart>(command_of<DaemonCmd>("daemon-cmd restart").command));
  EXPECT_TRUE(std::get<Shield::Scan>(command_of<Shield>("shield scan --json").command).json);
}

TEST(CliValues, LogLevelFromOptionThenEnvironmentThenDefault) {
  auto level = [](std::vector<std::string_view> words, std::map<std::string, std::string, std::less<>> vars) {
    return std::get<Cli>(parse_words(words, vars)).log_level;
  };
  EXPECT_EQ(level({"index"}, {}), "warn");
  EXPECT_EQ(level({"index"}, {{"ZARN_LOG_LEVEL", "info"}}), "info");
  EXPECT_EQ(level({"--log-level", "error", "index"}, {{"ZARN_LOG_LEVEL", "info"}}), "error");
  EXPECT_EQ(level({"--log-level=debug", "index"}, {}), "debug");
}

TEST(CliPages, HelpAndVersion) {
  Exit version = exit_of(parse_line("--version"));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarn-core 3.2.0\n");
  EXPECT_EQ(exit_of(parse_line("-V")).out, "zarn-core 3.2.0\n");

  Exit top = exit_of(parse_line("--help"));
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.err, "");
  EXPECT_THAT(top.out, HasSubstr("\n  setup-agents "));
  EXPECT_THAT(top.out, Not(HasSubstr("\n  setup ")));  // hidden
  EXPECT_THAT(top.out, HasSubstr("\n  savings          Show token savings statistics\n"));
  EXPECT_THAT(top.out, HasSubstr("\n  shield           Shield: scan the workspace"));
  EXPECT_THAT(top.out, HasSubstr("[env: ZARN_LOG_LEVEL] [default: warn]"));

  std::string brief = exit_of(parse_line("setup-llm -h")).out;
  std::string full = exit_of(parse_line("setup-llm --help")).out;
  EXPECT_THAT(brief, Not(HasSubstr("No model is shipped")));
  EXPECT_THAT(full, HasSubstr("model files.\n\nNo model is shipped: "));
  EXPECT_EQ(exit_of(parse_line("help setup-llm")).out, full);
  EXPECT_THAT(exit_of(parse_line("setup --help")).out, HasSubstr("Usage: zarn-core setup [REST]..."));
  EXPECT_THAT(exit_of(parse_line("impact Foo -h")).out,
              HasSubstr("      --depth <DEPTH>    Profondità massima [default: 5]\n"));
  EXPECT_THAT(exit_of(parse_line("hooks help install")).out, HasSubstr("Usage: zarn-core hooks install"));
}

TEST(CliPages, BareCommandsWithSubCommandsShowTheirHelpAsAnError) {
  for (std::string_view line : {"", "hooks", "daemon-cmd", "shield"}) {
    Exit exit = exit_of(parse_line(line));
    EXPECT_EQ(exit.status, 2) << line;
    EXPECT_EQ(exit.out, "") << line;
    EXPECT_THAT(exit.err, HasSubstr("Commands:")) << line;
  }
}

}  // namespace
}  // namespace zarn::main::cli
