#pragma once
// The shell-command readers that the agent hooks share. They read a command the way the hooks need to
// decide whether to rewrite it; they never run anything and never fail. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::main::hooks {

// Words in order. Unquoted white space separates and no word is empty; single and double quotes group and
// are removed (inside one kind the other is ordinary); a backslash, inside or outside quotes, takes the
// next character literally and is removed, except that "\|" stays as those two characters; an unquoted "|"
// ends the word and is a word of its own. ";" and "&" are ordinary characters.
std::vector<std::string> split_shell_words(std::string_view command);

// No ">", "$(", backquote or line feed.
bool is_plain_command_text(std::string_view command);

struct CommandSegment {
  std::string text;       // exactly as written
  std::string operator_;  // "&&", "||", ";" or "" after the last segment
};

// The command cut at unquoted "&&", "||" and ";", so that texts and operators in order give it back. None
// when it holds a backquote or "$(" anywhere, or, outside quotes, a lone "&", a lone "|", "<" or ">", or
// when a quote is left open.
std::optional<std::vector<CommandSegment>> split_command_segments(std::string_view command);

// The one file argument of a plain whole-file read (`cat`, `bat`, `less`, `more`, `view`, with only the
// flags "-n", "-b", "-p", "-P", "--number" and "--plain"), quotes removed; none for anything else.
std::optional<std::string> whole_file_read_target(std::string_view segment);

// The first file the command writes: the file operand of `sed -i`, `patch` or `tee`, or the target of a
// ">" or ">>" redirection, quotes removed. None when it writes none.
std::optional<std::string> bash_write_targets(std::string_view command);

}  // namespace zarn::main::hooks
