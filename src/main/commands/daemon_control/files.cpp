#include "main/commands/daemon_control/files.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text.hpp"
#include "indexer/index_lock.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/local_socket.hpp"
#include "platform/process_info.hpp"
#include "protocol/client.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands::daemon_control {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDaemonWord = "daemon";
constexpr std::string_view kWorkspaceOption = "--workspace";
constexpr auto kPeerConnectTimeout = 800ms;
constexpr std::streamoff kTailWindow = 64 * 1024;
constexpr size_t kPidFileBytes = 32;

// The `--workspace` value of a `daemon` command line; none for any other command line.
std::optional<std::string> daemon_workspace(const std::vector<std::string>& arguments) {
  auto word =
      std::find(arguments.begin() + std::min<size_t>(1, arguments.size()), arguments.end(), kDaemonWord);
  for (auto it = word; it != arguments.end(); ++it) {
    if (*it == kWorkspaceOption && it + 1 != arguments.end()) return *(it + 1);
    if (it->starts_with(std::string(kWorkspaceOption) + "=")) return it->substr(kWorkspaceOption.size() + 1);
  }
  return std::nullopt;
}

std::optional<platform::Pid> pid_from_file(const fs::path& pid_file) {
  std::optional<std::string> text = platform::read_file(pid_file, kPidFileBytes);
  if (!text) return std::nullopt;
  const std::string_view digits = text::trim(*text);
  platform::Pid pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

std::optional<platform::Pid> pid_at_socket(const fs::path& endpoint) {
  try {
    std::optional<platform::Fd> socket = platform::connect_local(endpoint, kPeerConnectTimeout);
    return socket ? platform::peer_pid(*socket) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

DaemonFiles DaemonFiles::of(const fs::path& root) {
  const fs::path zarn_dir = root / ".zarn";
  return DaemonFiles{.root = root,
                     .zarn_dir = zarn_dir,
                     .pid_file = zarn_dir / "daemon.pid",
                     .pipe_file = zarn_dir / "daemon.pipe",
                     .healthy = zarn_dir / "healthy",
                     .log = zarn_dir / "daemon.log",
                     .endpoint = utils::daemon_pipe_name(root)};
}

bool is_daemon_of(platform::Pid pid, const fs::path& root) {
  if (!platform::is_process_alive(pid)) return false;
  std::optional<std::vector<std::string>> arguments = platform::process_arguments(pid);
  if (!arguments) return false;
  std::optional<std::string> workspace = daemon_workspace(*arguments);
  if (!workspace) return false;
  fs::path folder(*workspace);
  // A daemon started with a relative `--workspace` resolved it against its own working folder, not ours.
  if (folder.is_relative()) {
    std::optional<fs::path> cwd = platform::process_working_folder(pid);
    if (!cwd) return false;
    folder = *cwd / folder;
  }
  return utils::canonical_or_self(folder) == root;
}

std::optional<platform::Pid> running_daemon(const DaemonFiles& files) {
  if (std::optional<platform::Pid> pid = pid_from_file(files.pid_file);
      pid && is_daemon_of(*pid, files.root)) {
    return pid;
  }
  if (std::optional<platform::Pid> pid = pid_at_socket(files.endpoint);
      pid && is_daemon_of(*pid, files.root)) {
    return pid;
  }
  return std::nullopt;
}

void clear_stale_files(const DaemonFiles& files) {
  // Something still answers at the socket: these are a live daemon's files, whoever it is.
  if (protocol::daemon_reachable(files.endpoint)) return;
  for (const fs::path& path : {files.pid_file, files.pipe_file, files.healthy}) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

std::string index_lock_holder(const fs::path& root) {
  const fs::path lock_file = root / ".zarn" / "index.lock";
  if (!platform::file_info(lock_file)) return {};
  try {
    if (platform::FileLock::try_acquire(lock_file)) return {};
  } catch (const std::exception&) {
    return {};
  }
  return indexer::index_lock::describe_holder(lock_file);
}

std::optional<std::string> file_tail(const fs::path& file, size_t lines) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  const std::streamoff start = std::max<std::streamoff>(0, size - kTailWindow);
  in.seekg(start);
  std::string text(static_cast<size_t>(size - start), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  if (start > 0) text.erase(0, std::min(text.size(), text.find('\n') + 1));  // a line cut by the window
  const size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  size_t cut = 0;
  size_t seen = 0;
  for (size_t i = end; i > 0; --i) {
    if (text[i - 1] == '\n' && ++seen == lines) {
      cut = i;
      break;
    }
  }
  return text.substr(cut);
}

}  // namespace zarn::main::commands::daemon_control
