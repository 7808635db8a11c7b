#pragma once
// The one process runner. A child gets an argument list (never a shell), default signal dispositions, an
// empty signal mask and none of our descriptors but those handed to it. Its standard input is /dev/null
// unless bytes are given or inheriting ours is asked for; its output is captured through pipes drained
// together, so that neither can fill and stall it. A deadline kills its whole process group.
//
// Any thread may call these. They copy the environment, which changes only at start-up.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fd.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;
using Pid = int;

struct Command {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up on our PATH
  fs::path cwd;                   // empty: ours
  std::vector<std::pair<std::string, std::string>> set_env;  // added to ours, or replacing
  std::vector<std::string> unset_env;
};

enum class Output : unsigned char { capture, discard, inherit };

struct RunOptions {
  std::optional<std::string> input;  // written to its standard input, which is then closed
  bool inherit_stdin = false;        // ours instead of /dev/null or `input`, for an interactive child
  Output stdout_to = Output::capture;
  Output stderr_to = Output::capture;
  // Then the child's process group is killed. A child that inherits our standard input stays in our
  // process group, so that it may read the terminal; then only the child itself is killed.
  std::optional<std::chrono::milliseconds> timeout;
  size_t output_limit = kNoLimit;  // bytes kept of each stream; the rest is read and dropped
  // A descriptor of ours (a log file) that gets both standard output and standard error, in the order they
  // are written; then `stdout_to` and `stderr_to` are not looked at. -1: none.
  int output_fd = -1;
  // Kills what is left of the child's process group once the child ends, before it is reaped, so that
  // nothing it started outlives it. Not with `inherit_stdin`.
  bool kill_group_at_end = false;
};

struct ProcessResult {
  std::optional<int> exit_code;  // when it exited
  std::optional<int> signal;     // when a signal ended it
  bool timed_out = false;
  bool output_truncated = false;
  std::string out;
  std::string err;

  bool success() const { return exit_code == 0; }
  // "exited with 1", "was killed by signal 9", "timed out": for messages.
  std::string status_text() const;
};

// Runs the child to its end. Throws when it cannot start (no such program or folder).
ProcessResult run(const Command& command, const RunOptions& options = {});

// A child that speaks over pipes for as long as it runs (a language server, a worker), in its own process
// group. Its standard error goes to `stderr_file` (appended), or to /dev/null. Dropping a running one kills
// its group. One thread at a time; another may read `out` while one writes `in`.
class ChildProcess {
public:
  static ChildProcess spawn(const Command& command, const fs::path& stderr_file = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  Pid pid() const { return pid_; }
  Fd& in() { return in_; }    // its standard input; reset it to send end of input
  Fd& out() { return out_; }  // its standard output
  // Waits for it to end, and kills its group if `timeout` passes first. `out` and `err` stay empty.
  ProcessResult wait(std::optional<std::chrono::milliseconds> timeout);

private:
  ChildProcess(Pid pid, Fd in, Fd out) : pid_(pid), in_(std::move(in)), out_(std::move(out)) {}
  Pid pid_ = -1;  // -1 once reaped
  Fd in_;
  Fd out_;
};

// Kills the process group of every `ChildProcess` still running, and makes `ChildProcess::spawn` throw from
// then on: for a command told to stop while its servers work, so that none outlives it. Their owners still
// reap them. Any thread.
void stop_all_children();

// Starts a daemon in a new session: standard input from /dev/null, both outputs appended to `log_file`
// (created 0600), or /dev/null. It stays our child until it ends; `is_process_alive` then reaps it.
Pid spawn_detached(const Command& command, const fs::path& log_file = {});

// False for a process that has ended, a zombie included.
bool is_process_alive(Pid pid);

// SIGTERM, then SIGKILL if it lives on after `grace`. True when it is gone.
bool terminate(Pid pid, std::chrono::milliseconds grace);

}  // namespace zarn::platform
