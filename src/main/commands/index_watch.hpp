#pragma once
// `zarn index --watch [DIR]`: the repository's index brought up to date, then kept so by the file watcher
// in the foreground until SIGINT or SIGTERM, for a person who runs no daemon. Main thread of the command
// line; one line on standard output for each change that reached the index.

#include <filesystem>

namespace zarn::main::commands {

// Throws `Error` when inotify cannot be set up or the first sync fails. Returns the exit status.
int watch_index(const std::filesystem::path& root);

}  // namespace zarn::main::commands
