// Children that outlive one call: servers over pipes, daemons, and ending a process by its id.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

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
  return ChildProcess(detail::spawn(command, setup), std::move(in.write), std::move(out.read));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), in_(std::move(other.in_)), out_(std::move(other.out_)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) detail::kill_and_reap(pid_, Grouping::own_group);
}

ProcessResult ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (pid_ <= 0) throw Error("the child has already been waited for");
  ProcessResult result;
  Deadline deadline = deadline_after(timeout);
  Fd pidfd = detail::open_pidfd(pid_);
  std::optional<int> status;
  while (!(status = detail::try_reap(pid_))) {
    if (deadline && Clock::now() >= *deadline) {
      detail::kill_child(pid_, Grouping::own_group);
      result.timed_out = true;
      status = detail::reap(pid_);
      break;
    }
    if (pidfd) {
      detail::wait_for(pidfd.get(), POLLIN, deadline);
    } else {
      std::this_thread::sleep_for(kAlivePollInterval);
    }
  }
  pid_ = -1;
  detail::fill_status(result, *status);
  return result;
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
