#pragma once
// What the system tells about a process by its id: how a child of ours ended, the command line another
// process runs, and who sits at the other end of a local socket. For the commands that manage a daemon
// from outside it. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "platform/process.hpp"

namespace zarn::platform {

// How our child `pid` ended, reaping it; none while it runs. Asking again after it was reaped, or about a
// process that is not our child, gives none.
std::optional<ProcessResult> reap_if_ended(Pid pid);

// The arguments `pid` was started with, its program first; none when it has ended or cannot be read.
std::optional<std::vector<std::string>> process_arguments(Pid pid);

// The folder `pid` works in now, against which its relative arguments resolve; none when it has ended or
// cannot be read.
std::optional<std::filesystem::path> process_working_folder(Pid pid);

// The process that made the other end of a connected local socket; none for TCP.
std::optional<Pid> peer_pid(const Fd& socket);

}  // namespace zarn::platform
