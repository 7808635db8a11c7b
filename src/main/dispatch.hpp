#pragma once
// Parses the command line, sets up logging and runs exactly one command. Runs on the main thread.

#include <span>
#include <string_view>

namespace zarn::main {

// The process exit status. Errors of a command are reported here ("Error: " and the report on standard
// error, status 1); a command may end the process itself with a status of its own.
int dispatch(std::span<const std::string_view> args);

}  // namespace zarn::main
