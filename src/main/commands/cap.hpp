#pragma once
// `zarn cap`: a filter an agent's shell commands pipe through, so that no command floods its context. It
// passes a bounded prefix of standard input and, when it cut, says how much it dropped and how to ask for
// the rest: a truncated answer that looks complete is how "0 matches" becomes "it does not exist". Runs on
// the main thread of the command line.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::main::commands {

// `input` as `cap` prints it for a budget of `tokens`: whole when it fits in `tokens` × 4 bytes; otherwise
// cut there, moved back to a character boundary and then to just after the last line end before it, with
// the line that counts what was dropped.
std::string capped_output(std::string_view input, uint64_t tokens);

// Reads all of standard input and prints `capped_output`; prints nothing when standard input cannot be
// read. Always succeeds.
int cap(uint64_t tokens);

}  // namespace zarn::main::commands
