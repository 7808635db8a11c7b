#include <fmt/core.h>

#include <chrono>
#include <thread>

#include "base/error.hpp"
#include "main/commands/daemon_control/actions.hpp"
#include "main/commands/query_support.hpp"
#include "platform/fs.hpp"
#include "platform/process_info.hpp"
#include "platform/user.hpp"
#include "protocol/client.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::commands::daemon_control {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 10s;
constexpr auto kStartPoll = 50ms;
constexpr auto kStopGrace = 5s;
constexpr size_t kFailureLogLines = 20;

// What the log gained since it was `offset` bytes long; the whole tail when it shrank meanwhile.
std::string log_since(const fs::path& log, uint64_t offset) {
  std::optional<std::string> tail = file_tail(log, kFailureLogLines);
  if (!tail) return {};
  const std::optional<platform::FileInfo> info = platform::file_info(log);
  if (info && info->size >= offset && info->size - offset < tail->size()) {
    return tail->substr(tail->size() - (info->size - offset));
  }
  return *tail;
}

void say(std::string_view text) {
  write_out(stdout, text);
}

}  // namespace

void start(const DaemonFiles& files) {
  if (protocol::daemon_reachable(files.endpoint)) {
    std::optional<platform::Pid> pid = running_daemon(files);
    say(fmt::format("zarn daemon already running for {} (pid {}, socket {})\n", files.root.string(),
                    pid ? std::to_string(*pid) : "unknown", files.endpoint.string()));
    return;
  }
  if (std::optional<platform::Pid> pid = running_daemon(files)) {
    say(fmt::format("zarn daemon starting for {} (pid {}){}\n", files.root.string(), *pid,
                    index_lock_holder(files.root)));
    return;
  }
  // Run outside any repository, `start` would make a workspace of whatever folder it was run in.
  if (!utils::may_keep_zarn_files(files.root))
    throw Error::format("{} is no repository and holds no .zarn: run `zarn init` there first",
                        files.root.string());
  std::optional<fs::path> program = platform::current_executable();
  if (!program) throw Error("Cannot find this program's own file to start the daemon with");
  utils::open_zarn_dir(files.root, platform::Create::yes);
  const uint64_t log_size = platform::file_info(files.log).value_or(platform::FileInfo{}).size;
  const platform::Pid pid = platform::spawn_detached(
      platform::Command{.argv = {program->string(), "daemon", "--workspace", files.root.string()}},
      files.log);

  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<platform::ProcessResult> ended = platform::reap_if_ended(pid)) {
      if (!ended->success()) {
        throw Error::format("The daemon {} while starting; the end of {}:\n{}", ended->status_text(),
                            files.log.string(), log_since(files.log, log_size));
      }
      if (protocol::daemon_reachable(files.endpoint)) {
        say(fmt::format("zarn daemon already running for {} (socket {})\n", files.root.string(),
                        files.endpoint.string()));
      } else if (std::optional<platform::Pid> other = running_daemon(files)) {
        say(fmt::format("zarn daemon starting for {} (pid {}){}\n", files.root.string(), *other,
                        index_lock_holder(files.root)));
      } else {
        // It found another daemon serving this workspace (a parent workspace's), and said so in its log.
        say(fmt::format("zarn daemon not started for {}: already served. {}", files.root.string(),
                        log_since(files.log, log_size)));
      }
      return;
    }
    if (protocol::daemon_reachable(files.endpoint)) {
      say(fmt::format("zarn daemon started for {} (pid {}, socket {})\n", files.root.string(), pid,
                      files.endpoint.string()));
      return;
    }
    std::this_thread::sleep_for(kStartPoll);
  }
  if (!platform::is_process_alive(pid)) {
    throw Error::format("The daemon ended while starting; the end of {}:\n{}", files.log.string(),
                        log_since(files.log, log_size));
  }
  say(fmt::format("zarn daemon starting for {} (pid {}): it does not answer yet{}; see {}\n",
                  files.root.string(), pid, index_lock_holder(files.root), files.log.string()));
}

void stop(const DaemonFiles& files) {
  std::optional<platform::Pid> pid = running_daemon(files);
  if (!pid) {
    if (protocol::daemon_reachable(files.endpoint)) {
      throw Error::format(
          "Something answers at {} for {}, but no daemon of this workspace could be found behind it: it was "
          "left running, and its files kept",
          files.endpoint.string(), files.root.string());
    }
    clear_stale_files(files);
    say(fmt::format("zarn daemon not running for {}\n", files.root.string()));
    return;
  }
  if (!platform::terminate(*pid, kStopGrace)) {
    throw Error::format("The daemon (pid {}) did not end, even after SIGKILL", *pid);
  }
  // A daemon that had to be killed left its files; one that is already back in their place keeps them.
  if (!running_daemon(files)) clear_stale_files(files);
  say(fmt::format("zarn daemon stopped for {} (pid {})\n", files.root.string(), *pid));
}

}  // namespace zarn::main::commands::daemon_control
