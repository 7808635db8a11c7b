#pragma once
// `zarn capsule QUERY [--repos R] [--max-tokens N] [--format json|markdown]`: the context capsule of a
// question, for a person or a script to read what an agent would be given. The workspace's daemon answers
// when it runs; otherwise the capsule is built here from the index of the repository around the working
// folder, with a line on standard error saying so. Main thread of the command line.

#include <string>

#include "base/json_fwd.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The exit status: 0 after the capsule on standard output; 1, with a line on standard error, when the
// repository has no index (nothing is created). Throws `Error` for an unknown format, an index that fails to
// open or a failing search.
int capsule(const Capsule& command);

// The capsule's JSON form as Markdown: a summary line, then pivots with their code, supporting skeletons,
// ambiguities, memories and rules; empty sections are left out.
std::string capsule_markdown(const Json& capsule, std::string_view query);

}  // namespace zarn::main::commands
