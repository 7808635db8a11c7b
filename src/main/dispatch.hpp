#pragma once
// One run of the program: parse the command line, set up logging, run exactly one command. Main thread.
//
// A command's handler plugs in as one case of `run_command` (dispatch.cpp); until then the command ends
// with an error saying that it is not built.

#include <span>
#include <string_view>

#include "main/cli/record.hpp"
#include "main/environment.hpp"

namespace zarn::main {

// The process's exit status: 0 on success; 2 for command-line errors (after the parser's report); 1 when
// the command fails, after "Error: " and the error's report on standard error; or the command's own.
// `args` leaves out the program's own name.
int dispatch(std::span<const std::string_view> args, const Environment& env = process_environment);

// Runs the parsed command and returns its exit status; a failure is thrown as `Error`.
int run_command(const Command& command);

}  // namespace zarn::main
