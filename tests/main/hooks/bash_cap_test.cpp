#include "main/hooks/bash_cap.hpp"

#include <gtest/gtest.h>

namespace zarn::main::hooks {
namespace {

std::optional<std::string> capped(std::string_view command) {
  return capped_command(command, "/opt/zarn bin/zarn-core", 400);
}

std::string wrapped(std::string_view command) {
  return "( set -o pipefail; { " + std::string(command) +
         " ; } | '/opt/zarn bin/zarn-core' cap --tokens 400 )";
}

TEST(BashCapRules, OutputHeavyProgramsAreWrapped) {
  for (std::string_view command :
       {"ls -la", "grep -rn foo .", "git log", "sudo grep -r x /etc", "timeout 30 rg foo", "nice env rg x",
        "/usr/bin/find . -name '*.ts'", "grep -n5 foo .", "ls && git status", "rg a || rg b", "rg a; ls",
        "grep '#include' src"}) {
    EXPECT_EQ(capped(command), wrapped(command)) << command;
  }
  // A pipeline of the command's own keeps the status of its last stage.
  EXPECT_EQ(capped("grep -rn foo . | grep -v test"),
            wrapped("set +o pipefail; grep -rn foo . | grep -v test"));
  EXPECT_EQ(capped_command("ls", "zarn-core", 1200),
            "( set -o pipefail; { ls ; } | zarn-core cap --tokens 1200 )");
}

TEST(BashCapRules, LeftAlone) {
  for (std::string_view command :
       {// not output-heavy, or a stage that is not
        "npm test", "make build", "grep foo | sort", "ls && rm x", "", "  ", "timeout", "sudo",
        "env A=1 grep x",
        // already bounded
        "grep -rn foo . | head -20", "grep -m 5 foo", "grep -m5 foo", "tail -f log", "git log|wc -l",
        "rg --max-count 3 x", "sed -n 1,80p a.txt", "ls | /usr/bin/head",
        // redirections, substitutions, line breaks
        "grep foo . > out.txt", "ls $(pwd)", "ls `pwd`", "ls\nls",
        // the wrapper's subshell would lose them, or they would read differently inside it
        "cd src", "cd src && grep -r foo .", "export A=1", "source f", ". f", "set -e", "unset A",
        "sudo cd /", "ls ;", "ls &", "ls & rm x", "ls # note", "ls #", "grep 'x", "grep 'a;b' .", "ls \\",
        "ls |", "ls &&", "ls |& cat"}) {
    EXPECT_EQ(capped(command), std::nullopt) << command;
  }
}

TEST(BashCapRules, Stages) {
  EXPECT_FALSE(pipeline_has_uncappable_stage({" ls ", "", "grep x"}));
  EXPECT_TRUE(pipeline_has_uncappable_stage({"ls", "sort"}));
  EXPECT_TRUE(pieces_have_uncappable_stage({"ls", "grep x | wc"}));
  EXPECT_TRUE(is_all_digits(""));
  EXPECT_TRUE(is_all_digits("0123"));
  EXPECT_FALSE(is_all_digits("12a"));
}

}  // namespace
}  // namespace zarn::main::hooks
