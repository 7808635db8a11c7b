#pragma once
// `zarn setup-llm`: the user's one command for the optional local model. It reports the model's state,
// switches it on or off, checks the model hub for a newer model, and installs it: downloads, a test load and
// a smoke test, and only then the configuration. Runs on the main thread; reads standard input only for the
// consent question.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The exit status: 1 when a download, the model load, the smoke test, the update check or `--enable` failed
// (after its message). Throws `Error` when the configuration cannot be saved.
int setup_llm(const SetupLlm& options);

}  // namespace zarn::main::commands
