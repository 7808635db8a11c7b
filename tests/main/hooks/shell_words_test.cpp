#include "main/hooks/shell_words.hpp"

#include <gtest/gtest.h>

#include "utils/words.hpp"

namespace zarn::main::hooks {
namespace {

using Words = std::vector<std::string>;

TEST(ShellWords, SplitsAsTheHooksReadACommand) {
  struct Case {
    std::string_view command;
    Words words;
  };
  const Case cases[] = {
      {"grep -rn foo .", {"grep", "-rn", "foo", "."}},
      {"  a   b\t", {"a", "b"}},
      {"grep 'a b' \"c 'd'\"", {"grep", "a b", "c 'd'"}},
      {"a|b", {"a", "|", "b"}},
      {"grep 'x|y' z", {"grep", "x|y", "z"}},
      {"grep a\\|b", {"grep", "a\\|b"}},
      {"echo \\\"q", {"echo", "\"q"}},
      {"a '' b", {"a", "b"}},
      {"a;b & c", {"a;b", "&", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_shell_words(c.command), c.words) << c.command;
}

TEST(ShellWords, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(utils::shell_quote(""), "");
  EXPECT_EQ(utils::shell_quote("src/a-b_c.ts"), "src/a-b_c.ts");
  EXPECT_EQ(utils::shell_quote("größe"), "größe");
  EXPECT_EQ(utils::shell_quote("a b"), "'a b'");
  EXPECT_EQ(utils::shell_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(utils::shell_quote("$(rm -rf /)"), "'$(rm -rf /)'");
}

TEST(ShellWords, CutsSegmentsThatGiveTheCommandBack) {
  auto segments = split_command_segments("ls -la && grep 'a;b' x || echo \"&&\"; pwd");
  ASSERT_TRUE(segments);
  std::string joined;
  std::vector<std::string> operators;
  for (const auto& s : *segments) {
    joined += s.text + s.operator_;
    operators.push_back(s.operator_);
  }
  EXPECT_EQ(joined, "ls -la && grep 'a;b' x || echo \"&&\"; pwd");
  EXPECT_EQ(operators, (std::vector<std::string>{"&&", "||", ";", ""}));
  for (std::string_view refused :
       {"ls | wc", "ls & rm x", "cat < f", "ls > f", "echo `id`", "echo $(id)", "echo 'open"}) {
    EXPECT_FALSE(split_command_segments(refused)) << refused;
  }
}

TEST(ShellWords, FindsAPlainWholeFileRead) {
  EXPECT_EQ(whole_file_read_target(" cat -n src/a.ts "), "src/a.ts");
  EXPECT_EQ(whole_file_read_target("/bin/bat --plain 'my file.py'"), "my file.py");
  for (std::string_view other :
       {"cat a b", "cat", "cat -A a", "head a", "cat a | wc", "cat a > b", "cat $(x)"}) {
    EXPECT_FALSE(whole_file_read_target(other)) << other;
  }
}

TEST(ShellWords, FindsTheFileACommandWrites) {
  EXPECT_EQ(bash_write_targets("sed -i 's/a/b/' src/x.ts"), "src/x.ts");
  EXPECT_EQ(bash_write_targets("echo hi > 'out file.txt'"), "out file.txt");
  EXPECT_EQ(bash_write_targets("echo hi >> log.txt"), "log.txt");
  EXPECT_EQ(bash_write_targets("make 2>&1 | tee build.log"), "build.log");
  EXPECT_EQ(bash_write_targets("patch -p1 a.c < fix.diff"), "a.c");
  EXPECT_FALSE(bash_write_targets("sed 's/a/b/' x"));
  EXPECT_FALSE(bash_write_targets("echo '>' x"));
  EXPECT_FALSE(bash_write_targets("ls -la"));
}

TEST(ShellWords, PlainCommandTextHasNoRedirectionOrSubstitution) {
  EXPECT_TRUE(is_plain_command_text("grep -rn x ."));
  for (std::string_view s : {"a > b", "echo $(x)", "echo `x`", "a\nb"})
    EXPECT_FALSE(is_plain_command_text(s)) << s;
}

}  // namespace
}  // namespace zarn::main::hooks
