#include "indexer/watcher/watch_set.hpp"

#include "utils/path_components.hpp"

namespace zarn::indexer::watcher {

bool WatchSet::insert(const fs::path& folder, int watch) {
  std::lock_guard lock(mutex_);
  auto [at, inserted] = by_folder_.try_emplace(folder, watch);
  if (!inserted) {
    if (at->second == watch) return false;
    by_watch_.erase(at->second);
    at->second = watch;
  }
  // One descriptor a folder: a descriptor that named another path (the folder moved) now names this one.
  if (auto old = by_watch_.find(watch); old != by_watch_.end() && old->second != folder) {
    by_folder_.erase(old->second);
  }
  by_watch_[watch] = folder;
  return true;
}

bool WatchSet::contains(const fs::path& folder) const {
  std::lock_guard lock(mutex_);
  return by_folder_.contains(folder);
}

std::optional<fs::path> WatchSet::folder_of(int watch) const {
  std::lock_guard lock(mutex_);
  auto at = by_watch_.find(watch);
  if (at == by_watch_.end()) return std::nullopt;
  return at->second;
}

void WatchSet::erase(int watch) {
  std::lock_guard lock(mutex_);
  auto at = by_watch_.find(watch);
  if (at == by_watch_.end()) return;
  by_folder_.erase(at->second);
  by_watch_.erase(at);
}

std::vector<int> WatchSet::erase_tree(const fs::path& folder) {
  std::lock_guard lock(mutex_);
  std::vector<int> watches;
  for (auto at = by_folder_.lower_bound(folder); at != by_folder_.end();) {
    if (!utils::starts_with_components(at->first, folder)) break;
    watches.push_back(at->second);
    by_watch_.erase(at->second);
    at = by_folder_.erase(at);
  }
  return watches;
}

std::vector<fs::path> WatchSet::folders() const {
  std::lock_guard lock(mutex_);
  std::vector<fs::path> folders;
  for (const auto& [folder, watch] : by_folder_) folders.push_back(folder);
  return folders;
}

}  // namespace zarn::indexer::watcher
