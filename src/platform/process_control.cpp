// Children that outlive one call: servers over pipes, daemons, and ending a process by its id.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/detail/spawn.hpp"
#include "platform/detail/wait.hpp"
#include "platform/process.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;
using detail::Grouping;

constexpr auto kAlivePollInterval = 5ms;
constexpr auto kWaitAfterKill = 2s;
constexpr mode_t kLogFileMode = 0600;

Fd open_append(const fs::path& file) {
  if (file.empty()) return Fd();
  // Never through a link, which could lead a log into someone else's file.
  Fd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kLogFileMode));
  if (!fd) throw system_error("cannot open " + file.string(), errno);
  return fd;
}

// A process we did not start may still be a zombie of its parent.
bool is_zombie(Pid pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');  // the name may hold spaces and parentheses
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The children of `ChildProcess` not yet reaped, so that a command told to stop can end them all; once it
// has, no other starts. A pid leaves the list before it is reaped, under the lock, so a pid killed here is
// never one that the system has given to another process since.
struct RunningChildren {
  std::mutex mutex;
  std::vector<Pid> pids;
  bool stopped = false;
};

RunningChildren& running() {
  static RunningChildren children;
  return children;
}

void forget(Pid pid) {
  RunningChildren& children = running();
  const std::lock_guard lock(children.mutex);
  std::erase(children.pids, pid);
}

// Reaps a child that has ended or been killed, once it has left the list.
int reap_forgotten(Pid pid) {
  forget(pid);
  return detail::reap(pid);
}

bool wait_until_gone(Pid pid, Clock::time_point until) {
  while (is_process_alive(pid)) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(kAlivePollInterval);
  }
  return true;
}

}  // namespace

ChildProcess ChildProcess::spawn(const Command& command, const fs::path& stderr_file) {
  Pipe in = make_pipe();
  Pipe out = make_pipe();
  Fd err = open_append(stderr_file);
  detail::SpawnSetup setup{in.read.get(), out.write.get(), err ? err.get() : detail::kDevNull,
                           Grouping::own_group};
  RunningChildren& children = running();
  const std::lock_guard lock(children.mutex);
  if (children.stopped) throw Error("stopping: no new child process is started");
  const Pid pid = detail::spawn(command, setup);
  children.pids.push_back(pid);
  return ChildProcess(pid, std::move(in.write), std::move(out.read));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), in_(std::move(other.in_)), out_(std::move(other.out_)) {}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  forget(pid_);
  detail::kill_and_reap(pid_, Grouping::own_group);
}

ProcessResult ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (pid_ <= 0) throw Error("the child has already been waited for");
  ProcessResult result;
  Deadline deadline = deadline_after(timeout);
  Fd pidfd = detail::open_pidfd(pid_);
  while (!detail::has_ended(pid_)) {
    if (deadline && Clock::now() >= *deadline) {
      detail::kill_child(pid_, Grouping::own_group);
      result.timed_out = true;
      break;
    }
    if (pidfd) {
      detail::wait_for(pidfd.get(), POLLIN, deadline);
    } else {
      std::this_thread::sleep_for(kAlivePollInterval);
    }
  }
  const int status = reap_forgotten(pid_);
  pid_ = -1;
  detail::fill_status(result, status);
  return result;
}

void stop_all_children() {
  RunningChildren& children = running();
  const std::lock_guard lock(children.mutex);
  children.stopped = true;
  for (Pid pid : children.pids) detail::kill_child(pid, Grouping::own_group);
}

Pid spawn_detached(const Command& command, const fs::path& log_file) {
  Fd log = open_append(log_file);
  int out = log ? log.get() : detail::kDevNull;
  return detail::spawn(command, detail::SpawnSetup{detail::kDevNull, out, out, Grouping::own_session});
}

bool is_process_alive(Pid pid) {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return false;  // our child, now reaped
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  return !is_zombie(pid);
}

bool terminate(Pid pid, std::chrono::milliseconds grace) {
  if (!is_process_alive(pid)) return true;
  kill(pid, SIGTERM);
  if (wait_until_gone(pid, Clock::now() + grace)) return true;
  kill(pid, SIGKILL);
  return wait_until_gone(pid, Clock::now() + kWaitAfterKill);
}

}  // namespace zarn::platform
