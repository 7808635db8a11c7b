#pragma once
// `zarn lsp-index --workspace W [--repo ALIAS] [--max-files N]`: the language-server pass over one
// repository of a workspace, or over every one in turn, printing the call edges each gave and the total.
// Runs inline on the main thread; never talks to a daemon.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// 0 once the total is printed, also when a repository's pass failed (a warning). Throws `Error` when the
// registry or the workspace file cannot be read, no repository has the alias, or an index cannot be opened.
int lsp_index(const LspIndex& command);

}  // namespace zarn::main::commands
