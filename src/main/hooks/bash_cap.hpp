#pragma once
// The agent's PreToolUse hook for its shell tool: it bounds what one shell command can pour into the
// agent's context. A plain read of a whole long source file becomes the file's skeleton, once per file and
// session; any other command made only of output-heavy programs (searches, listings, dumps, git) runs
// through `cap` with a token budget. It never denies a command, and a command is rewritten only when the
// rewritten one does what the original did: same side effects, same exit status. The command's main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/environment.hpp"

namespace zarn::main::hooks {

// Reads the hook payload from standard input and prints at most one answer line in the shape `protocol`
// names. Never throws.
void run_bash_cap(std::string_view protocol, const Environment& env);

// Some non-empty stage (trimmed) of a pipeline runs a program whose output is not capped, or one that
// changes the shell itself (`cd`, `export`, `source`, ...), whose effect the wrapper's subshell would lose.
bool pipeline_has_uncappable_stage(const std::vector<std::string_view>& stages);
// The same for any of the pieces of a list, each split at "|".
bool pieces_have_uncappable_stage(const std::vector<std::string_view>& pieces);

// Every character is an ASCII digit; true for the empty word.
bool is_all_digits(std::string_view word);

// `command` wrapped to run through `<executable> cap --tokens <tokens>`; none when its output is already
// bounded, when a stage is not cappable, or when the wrapper would change what it does (a redirection, a
// substitution, a line break, a background "&", a trailing ";", a comment, an unclosed quote).
std::optional<std::string> capped_command(std::string_view command, std::string_view executable,
                                          uint64_t tokens);

}  // namespace zarn::main::hooks
