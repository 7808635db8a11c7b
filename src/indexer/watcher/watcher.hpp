#pragma once
// The file watcher of one root: one inotify descriptor and one thread. It puts a watch on every folder the
// scan keeps, follows folders that appear, move or go, debounces the changes and hands them to its owner as
// `WatchEvent` values: the daemon for each repository it serves, and `index --watch`. Never for opening or
// reading a file. When the kernel drops events the tree is scanned again and a `rescan` event asks the owner
// to compare the index with the disk.
//
// Any thread may use the handle. Dropping it stops the watcher and closes its event channel.

#include <filesystem>
#include <memory>
#include <vector>

#include "base/bounded_queue.hpp"
#include "indexer/watcher/config.hpp"
#include "indexer/watcher/debounce.hpp"

namespace zarn::indexer::watcher {

inline constexpr size_t kEventChannelCapacity = 1024;

class Watcher;

class WatcherHandle {
public:
  explicit WatcherHandle(std::shared_ptr<Watcher> watcher);
  ~WatcherHandle();
  WatcherHandle(const WatcherHandle&) = delete;
  WatcherHandle& operator=(const WatcherHandle&) = delete;

  // The change channel's receiving end, shared so that a forwarding thread may outlive the handle's scope.
  const std::shared_ptr<BoundedQueue<WatchEvent>>& events() const;
  const WatcherConfig& config() const;
  const fs::path& root() const;

  // Hands over a folder that the owner saw appear (any changed path that is a folder, or a changed file's
  // parent). Never blocks: the folders wait in a set, and one already watched costs nothing.
  void add_new_dir(fs::path folder);
  // Puts an event of the owner's own on the change channel, waiting while it is full. False once closed.
  bool send(WatchEvent event);

  // The folders that carry a watch, sorted.
  std::vector<fs::path> watched_dirs() const;

private:
  std::shared_ptr<Watcher> watcher_;
};

// Scans and watches `root`, then starts the watcher's thread. Throws only when inotify cannot be set up; a
// folder that cannot be watched is reported and passed over.
std::unique_ptr<WatcherHandle> start_watcher(const fs::path& root, WatcherConfig config);

}  // namespace zarn::indexer::watcher
