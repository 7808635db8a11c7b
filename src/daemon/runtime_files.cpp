#include "daemon/runtime_files.hpp"

#include <fmt/core.h>

#include <optional>
#include <string>
#include <system_error>

#include "base/json.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;

constexpr mode_t kFileMode = 0644;
constexpr mode_t kRegistryMode = 0600;
constexpr uint64_t kLogTrimThreshold = 2 * 1024 * 1024;
constexpr size_t kLogKeptLines = 500;
constexpr auto kRegistryLockWait = 5s;

// Runs `change` on the registry under its lock; `create` starts from an empty object when the file is
// missing or no object, and otherwise such a file is left alone.
template <typename Change>
void update_registry(bool create, Change change) {
  const fs::path path = daemon_registry_path();
  if (path.empty()) return;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path lock_path = path;
  lock_path += ".lock";
  std::optional<platform::FileLock> lock;
  try {
    lock = platform::FileLock::acquire(lock_path, kRegistryLockWait);
  } catch (const std::exception&) {
  }
  if (!lock) return;
  std::optional<Json> registry;
  if (std::optional<std::string> text = platform::read_file(path)) registry = json::try_parse(*text);
  if (!registry || !registry->is_object()) {
    if (!create) return;
    registry = Json::object();
  }
  change(*registry);
  try {
    platform::write_file_atomic(path, registry_text(*registry), kRegistryMode);
  } catch (const std::exception&) {
  }
}

}  // namespace

void remove_runtime_files(std::span<const fs::path> paths) {
  for (const fs::path& path : paths) {
    std::error_code ec;
    fs::remove(path, ec);
  }
}

bool write_runtime_file(const fs::path& root, std::string_view name, std::string_view content) {
  try {
    utils::write_zarn_file(root, name, content, kFileMode);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

DaemonFileGuard write_pid_file(const fs::path& root, std::vector<fs::path> more) {
  write_runtime_file(root, "daemon.pid", std::to_string(platform::current_pid()));
  more.insert(more.begin(), root / ".zarn" / "daemon.pid");
  return DaemonFileGuard(std::move(more));
}

void trim_log(const fs::path& root, std::string_view name) {
  const fs::path log = root / ".zarn" / name;
  std::optional<platform::FileInfo> info = platform::file_info(log, platform::Links::no_follow);
  if (!info || !info->is_regular() || info->size <= kLogTrimThreshold) return;
  std::optional<std::string> text;
  try {
    text = platform::read_regular_file(log);
  } catch (const Error&) {
  }
  if (!text) return;
  std::vector<std::string_view> lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const size_t first = lines.size() > kLogKeptLines ? lines.size() - kLogKeptLines : 0;
  std::string kept;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i > first) kept += '\n';
    kept += lines[i];
  }
  write_runtime_file(root, name, kept);
}

fs::path daemon_registry_path() {
  std::optional<fs::path> home = utils::home_dir();
  return home ? *home / ".zarn" / "daemons.json" : fs::path();
}

void add_registry_member(Json& registry, const fs::path& root, std::string_view endpoint) {
  const std::string key = utils::path_key(root);
  for (auto it = registry.begin(); it != registry.end();) {
    it = it.key() != key && utils::path_key(it.key()) == key ? registry.erase(it) : std::next(it);
  }
  registry[key] = std::string(endpoint);
}

void remove_registry_members(Json& registry, const fs::path& root) {
  const std::string key = utils::path_key(root);
  for (auto it = registry.begin(); it != registry.end();) {
    it = utils::path_key(it.key()) == key ? registry.erase(it) : std::next(it);
  }
}

std::string registry_text(const Json& registry) {
  std::string text = json::pretty(registry);
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

void register_daemon(const fs::path& root, std::string_view endpoint) {
  update_registry(true, [&](Json& registry) { add_registry_member(registry, root, endpoint); });
}

void unregister_daemon(const fs::path& root) {
  update_registry(false, [&](Json& registry) { remove_registry_members(registry, root); });
}

}  // namespace zarn::daemon
