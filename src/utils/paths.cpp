#include "utils/paths.hpp"

#include <fmt/core.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/user.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::utils";

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr size_t kPipeHashDigits = 8;
constexpr std::string_view kGitdirPrefix = "gitdir:";
constexpr std::string_view kWorktreesMarker = "/.git/worktrees/";

// A variable that is set and holds valid UTF-8.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> absolute_env_path(const char* name) {
  std::optional<std::string> value = env_text(name);
  if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = kFnvOffsetBasis;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (std::optional<std::string> value = env_text("ZARN_HOME")) {
    if (fs::path(*value).is_absolute()) return fs::path(*value);
    log::warn(kLogTarget, "ZARN_HOME={} is not an absolute path — ignoring, falling back to OS home dir",
              *value);
  }
  if (std::optional<fs::path> home = absolute_env_path("HOME")) return home;
  return platform::password_file_home();
}

std::optional<fs::path> app_data_dir() {
  if (std::optional<fs::path> data = absolute_env_path("XDG_DATA_HOME")) return data;
  std::optional<fs::path> home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

fs::path index_db_path(const fs::path& root) {
  return root / ".zarn" / "index.db";
}

bool is_repo_root(const fs::path& folder) {
  return path_exists(folder / ".git");
}

std::optional<fs::path> nearest_folder(const fs::path& start,
                                       const std::function<bool(const fs::path&)>& marks) {
  for (std::optional<fs::path> folder = start; folder; folder = parent_of(*folder)) {
    if (marks(*folder)) return folder;
    if (is_repo_root(*folder)) break;
  }
  return std::nullopt;
}

std::optional<fs::path> find_repo_root(const fs::path& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return nearest_folder(canonical, is_repo_root);
}

bool may_keep_zarn_files(const fs::path& root) {
  return is_repo_root(root) || path_exists(root / ".zarn");
}

fs::path resolve_worktree_main_root(const fs::path& folder) {
  std::error_code ec;
  fs::path dot_git = folder / ".git";
  fs::file_status status = fs::status(dot_git, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return folder;
  std::string content;
  try {
    content = read_utf8_file(dot_git);
  } catch (const Error&) {
    return folder;
  }
  for (std::string_view line : text::split(content, '\n')) {
    line = text::trim(line);
    if (!line.starts_with(kGitdirPrefix)) continue;
    std::string gitdir = text::replace_all(text::trim(line.substr(kGitdirPrefix.size())), "\\", "/");
    size_t marker = gitdir.find(kWorktreesMarker);
    if (marker == std::string::npos || marker == 0) return folder;
    return fs::path(gitdir.substr(0, marker));
  }
  return folder;
}

std::string path_key(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

fs::path daemon_socket_dir() {
  return fs::path(fmt::format("/tmp/zarn-{}", platform::current_uid()));
}

fs::path daemon_pipe_name(const fs::path& workspace_root) {
  // The digits of the hash without leading zeros, as the daemon and its clients have always named it; a hash
  // below 0x10000000 (one path in 2^36) gives fewer than eight, which both ends derive alike.
  std::string digits = fmt::format("{:x}", fnv1a(path_key(workspace_root)));
  return daemon_socket_dir() / fmt::format("zarn-{}.sock", digits.substr(0, kPipeHashDigits));
}

bool has_git_dir(const fs::path& entry, size_t depth) {
  std::error_code ec;
  return depth >= 1 && fs::is_directory(fs::symlink_status(entry, ec)) && path_exists(entry / ".git");
}

}  // namespace zarn::utils
