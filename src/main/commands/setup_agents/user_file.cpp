#include "main/commands/setup_agents/user_file.hpp"

#include <sys/types.h>

#include <system_error>

#include "base/error.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"

namespace zarn::main::commands::setup_agents {
namespace {

// As many links as the kernel follows before it gives up.
constexpr int kMaxLinkHops = 40;

// The file a chain of links ends at; `path` itself when it is not a link. The end may not exist yet.
fs::path final_target(fs::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const std::optional<platform::FileInfo> info = platform::file_info(path, platform::Links::no_follow);
    if (!info || info->type != platform::FileType::symlink) return path;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) throw Error::format("Cannot follow the link {}: {}", path.native(), error.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  throw Error::format("Cannot follow the link {}: too many levels of links", path.native());
}

mode_t mode_of(const fs::path& file, mode_t new_mode) {
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status)) return new_mode;
  return static_cast<mode_t>(status.permissions() & fs::perms::mask);
}

}  // namespace

std::optional<std::string> read_user_file(const fs::path& path) {
  return with_context(fmt::format("Cannot read {}", path.native()),
                      [&] { return platform::read_file(path); });
}

void write_user_file(const fs::path& path, std::string_view content, mode_t new_mode) {
  const fs::path target = final_target(path);
  if (read_user_file(target) == content) return;
  with_context(fmt::format("Cannot write {}", path.native()),
               [&] { platform::write_file_atomic(target, content, mode_of(target, new_mode)); });
}

void make_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw Error::format("Cannot create {}: {}", folder.native(), error.message());
}

}  // namespace zarn::main::commands::setup_agents
