#pragma once
// The state of one running watcher, shared by its handle and its thread. The thread alone reads inotify,
// debounces and changes the watches; the handle's calls only queue folders, wake the thread and read.

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/bounded_queue.hpp"
#include "base/time.hpp"
#include "indexer/watcher/config.hpp"
#include "indexer/watcher/debounce.hpp"
#include "indexer/watcher/watch_set.hpp"
#include "indexer/watcher/watcher.hpp"
#include "platform/inotify.hpp"

namespace zarn::indexer::watcher {

class Watcher {
public:
  Watcher(fs::path root, WatcherConfig config);

  // The first scan and its watches, then the thread.
  void start();
  // Ends the thread and closes the event channel.
  void stop();
  void add_new_dir(fs::path folder);

  const fs::path root_;
  const WatcherConfig config_;
  const std::shared_ptr<BoundedQueue<WatchEvent>> events_;
  WatchSet watched_;

private:
  // What one read of inotify asks for beyond the debounce.
  struct Intake {
    std::vector<fs::path> appeared;  // folders made or moved in
    bool overflow = false;
  };
  struct Scan {
    size_t scanned = 0;
    size_t added = 0;
  };
  enum class ScanKind { start, new_folder, rescan };

  void run(std::stop_token stop);
  void take(const platform::WatchEvent& event, time::Instant now, Debouncer& debouncer, Intake& intake);
  void forget_tree(const fs::path& folder);
  Scan watch_tree(const fs::path& start, ScanKind kind);
  void handle_new_dir(const fs::path& folder, const std::stop_token& stop);
  void rescan(const std::stop_token& stop);
  std::string relative(const fs::path& path) const;

  platform::Inotify inotify_;
  std::string root_prefix_;  // the root's text and "/"
  std::mutex new_dirs_mutex_;
  std::set<fs::path> new_dirs_;
  std::jthread thread_;
};

}  // namespace zarn::indexer::watcher
