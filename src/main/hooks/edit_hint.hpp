#pragma once
// `zarn edit-hint`: after the agent changed a file, asks the workspace's daemon which places depend on it
// and which tests cover it, and reminds the agent to check them before it finishes, once per session and
// file. Its marker also tells the read hook that the file was edited in the session, so that reads of it
// are no longer pointed at its skeleton. Without a daemon it stays silent; every failure is silent. The
// command's main thread.

#include <filesystem>
#include <optional>
#include <string>

#include "base/json_fwd.hpp"
#include "main/environment.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// The reminder for the daemon's `file_dependents` result about the file at `key_path`; none when it names
// no dependent and no test.
std::optional<std::string> edit_hint_text(std::string_view key_path, const Json& dependents_result);

// The reminder for the payload of a finished edit in the repository at `root`; the session's marker is
// written before the daemon is asked. None when there is nothing to say.
std::optional<std::string> edit_hint_message(const Json& payload, const fs::path& root,
                                             const Environment& env);

// Reads the payload from standard input and prints the answer, or nothing. Always 0.
int edit_hint(const Environment& env);

}  // namespace zarn::main::hooks
