#pragma once
// `zarn capsule QUERY [--repos R] [--max-tokens N] [--format json|markdown]`: the context capsule of a
// question, for a person or a script to read what an agent would be given. Built here from the index of the
// repository around the working folder. Main thread of the command line.

#include <string>

#include "main/cli/record.hpp"
#include "mcp/capsule/records.hpp"

namespace zarn::main::commands {

// The exit status: 0 after the capsule on standard output; 1, with a line on standard error, when the
// repository has no index (nothing is created). Throws `Error` for an unknown format, an index that fails to
// open or a failing search.
int capsule(const Capsule& command);

// The capsule as Markdown: a summary line, then pivots with their code, supporting skeletons, ambiguities,
// memories and rules; empty sections are left out.
std::string capsule_markdown(const mcp::capsule::ContextCapsule& capsule, std::string_view query);

}  // namespace zarn::main::commands
