#pragma once
// The files through which a running daemon announces itself: in the workspace's `.zarn` folder its process
// id, its socket and its health marker, and one member of the per-user `daemons.json`. Each is replaced
// through a temporary file and a rename, so a link planted in its place is replaced, never followed, and a
// reader never sees half a file. `daemons.json` is also rewritten under a lock beside it, so that daemons
// starting or stopping at once do not drop each other's members. Every error is ignored: these files are
// announcements, and a daemon that cannot write one still serves. Any thread.

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

// Deletes each of `paths`, in order; every error is ignored.
void remove_runtime_files(std::span<const fs::path> paths);

// Deletes its paths, in order, when the daemon returns in any way; every error is ignored.
class DaemonFileGuard {
public:
  explicit DaemonFileGuard(std::vector<fs::path> paths) : paths_(std::move(paths)) {}
  ~DaemonFileGuard() { remove_runtime_files(paths_); }
  DaemonFileGuard(const DaemonFileGuard&) = delete;
  DaemonFileGuard& operator=(const DaemonFileGuard&) = delete;
  const std::vector<fs::path>& paths() const { return paths_; }

private:
  std::vector<fs::path> paths_;
};

// `content` as the whole file `<root>/.zarn/<name>`, without a trailing newline; false when it could not be
// written, as when `.zarn` is a link.
bool write_runtime_file(const fs::path& root, std::string_view name, std::string_view content);

// Writes our process id to `<root>/.zarn/daemon.pid`; the guard deletes it, then each of `more`.
DaemonFileGuard write_pid_file(const fs::path& root, std::vector<fs::path> more);

// Cuts `<root>/.zarn/<name>` to its last 500 lines once it is larger than 2 MiB; any error, or a file that is
// no regular one, leaves it as it was.
void trim_log(const fs::path& root, std::string_view name);

// `<home>/.zarn/daemons.json`; empty without a home folder.
fs::path daemon_registry_path();

// The registry after `root`'s daemon registered `endpoint`: other spellings of the same key are dropped.
void add_registry_member(Json& registry, const fs::path& root, std::string_view endpoint);
// The registry without any member for `root`.
void remove_registry_members(Json& registry, const fs::path& root);
// Two-space indents, members sorted by name, no newline at the end.
std::string registry_text(const Json& registry);

void register_daemon(const fs::path& root, std::string_view endpoint);
void unregister_daemon(const fs::path& root);

}  // namespace zarn::daemon
