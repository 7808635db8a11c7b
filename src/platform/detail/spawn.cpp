#include "platform/detail/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace zarn::platform::detail {
namespace {

// Dispositions a child must not inherit: we may ignore these, and exec keeps ignored signals ignored.
constexpr int kSignalsToReset[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2};

class FileActions {
public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

  void stream(int target, int source, int null_flags) {
    if (source == kInherit) return;
    int rc = source == kDevNull
                 ? posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", null_flags, 0)
                 : posix_spawn_file_actions_adddup2(&actions_, source, target);
    if (rc != 0) throw system_error("cannot prepare a child's standard streams", rc);
  }

private:
  posix_spawn_file_actions_t actions_;
};

class Attributes {
public:
  Attributes() { posix_spawnattr_init(&attr_); }
  ~Attributes() { posix_spawnattr_destroy(&attr_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

private:
  posix_spawnattr_t attr_;
};

std::string_view env_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// Ours, less the removed and replaced names, plus the additions.
std::vector<std::string> child_environment(const Command& command) {
  auto dropped = [&](std::string_view name) {
    for (const auto& n : command.unset_env) {
      if (n == name) return true;
    }
    for (const auto& [n, value] : command.set_env) {
      if (n == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!dropped(env_name(*e))) env.emplace_back(*e);
  }
  for (const auto& [name, value] : command.set_env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Pid spawn(const Command& command, const SpawnSetup& setup) {
  if (command.argv.empty() || command.argv[0].empty()) throw Error("cannot start a child: no program named");
  const std::string& program = command.argv[0];

  Attributes attr;
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(attr.get(), &signals);
  for (int s : kSignalsToReset) sigaddset(&signals, s);
  posix_spawnattr_setsigdefault(attr.get(), &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (setup.grouping == Grouping::own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(attr.get(), 0);
  } else if (setup.grouping == Grouping::own_session) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(attr.get(), flags);

  FileActions actions;
  actions.stream(STDIN_FILENO, setup.stdin_fd, O_RDONLY);
  actions.stream(STDOUT_FILENO, setup.stdout_fd, O_WRONLY);
  actions.stream(STDERR_FILENO, setup.stderr_fd, O_WRONLY);
  if (!command.cwd.empty()) {
    int rc = posix_spawn_file_actions_addchdir_np(actions.get(), command.cwd.c_str());
    if (rc != 0) throw system_error("cannot prepare a child's working folder", rc);
  }

  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = child_environment(command);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  bool search_path = program.find('/') == std::string::npos;
  Pid pid = -1;
  int rc = search_path
               ? posix_spawnp(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), envp.data())
               : posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), envp.data());
  if (rc != 0) {
    std::string where = command.cwd.empty() ? "" : " in " + command.cwd.string();
    throw system_error("cannot start `" + program + "`" + where, rc);
  }
  return pid;
}

std::optional<int> try_reap(Pid pid) {
  int status = 0;
  for (;;) {
    Pid r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r == 0) return std::nullopt;
    if (errno != EINTR) throw system_error("cannot wait for a child", errno);
  }
}

bool has_ended(Pid pid) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
      return info.si_pid == pid;
    if (errno != EINTR) throw system_error("cannot wait for a child", errno);
  }
}

int reap(Pid pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw system_error("cannot wait for a child", errno);
  }
  return status;
}

// Through syscall: the header of glibc 2.36 declares pidfd_open without C linkage.
Fd open_pidfd(Pid pid) {
  return Fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
}

void fill_status(ProcessResult& result, int status) {
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

void kill_child(Pid pid, Grouping grouping) {
  kill(grouping == Grouping::ours ? pid : -pid, SIGKILL);
}

void kill_and_reap(Pid pid, Grouping grouping) noexcept {
  kill_child(pid, grouping);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace zarn::platform::detail
