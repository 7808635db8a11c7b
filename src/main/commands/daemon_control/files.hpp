#pragma once
// The run-time files of one workspace's daemon as the commands that manage it from outside see them, and
// the checks that tell a live daemon of ours from a stale file or a process id reused by someone else.
// Main thread of the command line.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace zarn::main::commands::daemon_control {

namespace fs = std::filesystem;

struct DaemonFiles {
  fs::path root;  // canonical
  fs::path zarn_dir;
  fs::path pid_file;
  fs::path pipe_file;
  fs::path healthy;
  fs::path log;
  fs::path endpoint;  // the socket the daemon of `root` serves

  static DaemonFiles of(const fs::path& root);
};

// `pid` runs `daemon --workspace <root>` for this root (the workspace written as `--workspace=<root>` too).
bool is_daemon_of(platform::Pid pid, const fs::path& root);

// The daemon serving `files.root`: the process named by its pid file, else the one answering at its
// socket, else the holder of the claim beside the socket, each only when it is that workspace's daemon.
std::optional<platform::Pid> running_daemon(const DaemonFiles& files);

// Deletes the pid file, the socket's name and the health marker a killed daemon leaves behind; any error
// is ignored. Nothing is deleted while something answers at the workspace's socket.
void clear_stale_files(const DaemonFiles& files);

// " (PID {pid}, {role}, since {time})" of whoever holds the workspace's index lock now; empty when it is
// free or cannot be told.
std::string index_lock_holder(const fs::path& root);

// The last `lines` lines of `file` (at most the last 64 KiB of it), each with its line end; none when the
// file cannot be read.
std::optional<std::string> file_tail(const fs::path& file, size_t lines);

}  // namespace zarn::main::commands::daemon_control
