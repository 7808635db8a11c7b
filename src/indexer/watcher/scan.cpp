#include "indexer/watcher/scan.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::watcher {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::watcher";

bool is_excluded(const fs::path& folder, std::span<const fs::path> excluded) {
  return std::any_of(excluded.begin(), excluded.end(),
                     [&](const fs::path& dir) { return utils::starts_with_components(folder, dir); });
}

bool holds_git_entry(const fs::path& folder) {
  return platform::file_info(folder / ".git", platform::Links::no_follow).has_value();
}

// Whether the scan goes into `child`, an entry of `parent`; says why not at debug level.
bool worth_entering(const platform::FolderEntry& entry, const fs::path& child, bool parent_is_start,
                    const utils::BuildFolders& build) {
  platform::FileType type = entry.type;
  if (type == platform::FileType::other) {  // the listing did not say
    std::optional<platform::FileInfo> info = platform::file_info(child, platform::Links::no_follow);
    if (!info) return false;
    type = info->type;
  }
  if (type == platform::FileType::symlink) {
    std::optional<platform::FileInfo> target = platform::file_info(child);
    if (target && target->type == platform::FileType::folder) {
      log::debug(kLogTarget, "Watcher: skipping symlink {}", child.string());
    }
    return false;
  }
  if (type != platform::FileType::folder) return false;
  const std::string name = text::to_valid_utf8(entry.name);
  if (is_skip_dir(name)) {
    log::debug(kLogTarget, "Watcher: skipping SKIP_DIR {}", child.string());
    return false;
  }
  if (utils::is_build_output_name(name) &&
      build.skips(child.lexically_relative(build.root()).generic_string() + "/")) {
    log::debug(kLogTarget, "Watcher: skipping untracked build output {}", child.string());
    return false;
  }
  if (name.starts_with('.') && !parent_is_start) {
    log::debug(kLogTarget, "Watcher: skipping hidden dir {}", child.string());
    return false;
  }
  if (holds_git_entry(child)) {
    log::debug(kLogTarget, "Watcher: skipping nested git checkout {}", child.string());
    return false;
  }
  return true;
}

}  // namespace

bool is_skip_dir(std::string_view name) {
  return std::find(std::begin(SKIP_DIR), std::end(SKIP_DIR), name) != std::end(SKIP_DIR);
}

void visit_watch_dirs(const fs::path& start, std::span<const fs::path> excluded,
                      const utils::BuildFolders& build, const std::function<void(const fs::path&)>& visit) {
  std::vector<fs::path> stack{start};
  bool is_start = true;
  while (!stack.empty()) {
    fs::path folder = std::move(stack.back());
    stack.pop_back();
    if (is_excluded(folder, excluded)) {
      log::debug(kLogTarget, "Watcher: skipping excluded dir {}", folder.string());
      continue;
    }
    visit(folder);
    std::vector<platform::FolderEntry> entries;
    try {
      entries = platform::list_folder(folder);
    } catch (const Error&) {
      // kept, and watched if it can be, but nothing below it is known
    }
    for (const platform::FolderEntry& entry : entries) {
      fs::path child = folder / entry.name;
      if (worth_entering(entry, child, is_start, build)) stack.push_back(std::move(child));
    }
    is_start = false;
  }
}

bool is_skip_listed(const utils::BuildFolders& build, const fs::path& folder) {
  if (!utils::starts_with_components(folder, build.root())) return true;
  const fs::path relative = folder.lexically_relative(build.root());
  bool top = true;
  for (const fs::path& component : relative) {
    const std::string name = text::to_valid_utf8(component.native());
    if (name == "." || name.empty()) continue;
    if (is_skip_dir(name) || (name.starts_with('.') && !top)) return true;
    top = false;
  }
  return build.skips(relative.generic_string() + "/");
}

}  // namespace zarn::indexer::watcher
