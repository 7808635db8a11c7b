// The watcher's folders: the scan that puts the watches, folders that appear later, and the scan again
// after the kernel dropped events.

#include "base/log.hpp"
#include "indexer/walk.hpp"
#include "indexer/watcher/scan.hpp"
#include "indexer/watcher/thread.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::watcher {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::watcher";

namespace bits = platform::watch;
// Changes of a folder's entries and of the folder itself; never opening or reading.
constexpr uint32_t kWatchMask = bits::kCreate | bits::kModify | bits::kCloseWrite | bits::kDelete |
                                bits::kMovedFrom | bits::kMovedTo | bits::kDeleteSelf | bits::kMoveSelf |
                                bits::kOnlyFolder | bits::kDontFollow;

}  // namespace

Watcher::Scan Watcher::watch_tree(const fs::path& start, ScanKind kind) {
  Scan scan;
  const utils::BuildFolders build(root_);
  visit_watch_dirs(start, config_.excluded_dirs, build, [&](const fs::path& folder) {
    ++scan.scanned;
    // A known folder keeps its watch, unless after lost events the one at its path is a new folder.
    if (kind == ScanKind::new_folder && watched_.contains(folder)) return;
    try {
      if (!watched_.insert(folder, inotify_.add_watch(folder, kWatchMask))) return;
      ++scan.added;
      if (kind == ScanKind::new_folder)
        log::debug(kLogTarget, "Dynamically added watch for {}", folder.string());
    } catch (const Error& e) {
      if (kind != ScanKind::new_folder) {
        log::warn(kLogTarget, "Failed to watch {}: {}", folder.string(), e.what());
      } else if (!utils::path_exists(folder)) {
        log::debug(kLogTarget, "Directory {} vanished before it could be watched", folder.string());
      } else {
        log::warn(kLogTarget, "Failed to dynamically watch {}: {}", folder.string(), e.what());
      }
    }
  });
  return scan;
}

void Watcher::handle_new_dir(const fs::path& folder, const std::stop_token& stop) {
  // The owner hands over the folder of every changed file: a watched one passed these tests already, and is
  // not scanned again (nor is git asked about it on every save).
  if (watched_.contains(folder)) return;
  if (is_skip_listed(utils::BuildFolders(root_), folder)) {
    log::debug(kLogTarget, "Watcher: ignoring skip-listed new dir {}", folder.string());
    return;
  }
  if (watch_tree(folder, ScanKind::new_folder).added == 0) return;
  // Files written before the watches existed made no event: they go to the owner as one batch.
  std::vector<fs::path> files;
  try {
    files = incremental::collect_workspace_files(root_, folder);
  } catch (const Error&) {
    return;
  }
  std::erase_if(files, [&](const fs::path& file) { return config_.ignores(relative(file)); });
  if (files.empty()) return;
  log::info(kLogTarget, "New directory {}: sweeping {} existing file(s) into the index", folder.string(),
            files.size());
  events_->push(WatchEvent{WatchEvent::Kind::batch, std::move(files)}, stop);
}

// A folder that git starts to track after it was made (a branch switched to writes the files before the
// index) was refused as build output when it appeared; each write of the index asks again. Only the root's
// own `.git` folder is watched: a linked worktree's or an enclosing repository's index is not.
void Watcher::watch_git_index() {
  const fs::path git_dir = root_ / ".git";
  std::optional<platform::FileInfo> info = platform::file_info(git_dir, platform::Links::no_follow);
  if (!info || info->type != platform::FileType::folder) return;
  try {
    git_watch_ = inotify_.add_watch(
        git_dir, bits::kMovedTo | bits::kCloseWrite | bits::kOnlyFolder | bits::kDontFollow);
  } catch (const Error& e) {
    log::debug(kLogTarget, "Watcher: cannot watch {}: {}", git_dir.string(), e.what());
  }
}

// The tracked build-output folders that are not watched yet, below a watched parent, are taken as new.
void Watcher::watch_tracked_build_folders(const std::stop_token& stop) {
  const utils::BuildFolders build(root_);
  for (const std::string& folder : build.tracked()) {
    const fs::path path = root_ / folder;
    if (watched_.contains(path) || !watched_.contains(path.parent_path()) || !utils::path_exists(path))
      continue;
    handle_new_dir(path, stop);
  }
}

void Watcher::rescan(const std::stop_token& stop) {
  log::warn(kLogTarget, "File watcher: the kernel dropped events for {}; scanning it again", root_.string());
  for (const fs::path& folder : watched_.folders()) {
    if (!utils::path_exists(folder)) forget_tree(folder);
  }
  watch_tree(root_, ScanKind::rescan);
  events_->push(WatchEvent{WatchEvent::Kind::rescan, {}}, stop);
}

}  // namespace zarn::indexer::watcher
