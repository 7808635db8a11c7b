#pragma once
// Which folders carry a watch, by path and by the kernel's watch descriptor. The watcher's thread changes
// it; any thread may read it under its lock.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zarn::indexer::watcher {

namespace fs = std::filesystem;

class WatchSet {
public:
  // False when the folder had that descriptor already; a new descriptor for a known path replaces the old
  // one (the folder there is a new one).
  bool insert(const fs::path& folder, int watch);
  bool contains(const fs::path& folder) const;
  std::optional<fs::path> folder_of(int watch) const;
  // Forgets the folder of a watch the kernel ended.
  void erase(int watch);
  // Forgets the folder and every folder below it; their descriptors, for the caller to remove.
  std::vector<int> erase_tree(const fs::path& folder);
  std::vector<fs::path> folders() const;

private:
  mutable std::mutex mutex_;
  std::map<fs::path, int> by_folder_;  // paths order by component, so a folder's tree is one range
  std::map<int, fs::path> by_watch_;
};

}  // namespace zarn::indexer::watcher
