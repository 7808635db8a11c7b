// The watcher's folders: the scan that puts the watches, folders that appear later, and the scan again
// after the kernel dropped events.

#include "base/log.hpp"
#include "indexer/walk.hpp"
#include "indexer/watcher/scan.hpp"
#include "indexer/watcher/thread.hpp"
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
  if (is_skip_listed(utils::BuildFolders(root_), folder)) {
    log::debug(kLogTarget, "Watcher: ignoring skip-listed new dir {}", folder.string());
    return;
  }
  // The owner hands over the folder of every changed file: a watched one is not scanned again.
  if (watched_.contains(folder) || watch_tree(folder, ScanKind::new_folder).added == 0) return;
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

void Watcher::rescan(const std::stop_token& stop) {
  log::warn(kLogTarget, "File watcher: the kernel dropped events for {}; scanning it again", root_.string());
  for (const fs::path& folder : watched_.folders()) {
    if (!utils::path_exists(folder)) forget_tree(folder);
  }
  watch_tree(root_, ScanKind::rescan);
  events_->push(WatchEvent{WatchEvent::Kind::rescan, {}}, stop);
}

}  // namespace zarn::indexer::watcher
