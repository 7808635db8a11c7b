#pragma once
// The trailing-edge debounce between the notifier and the watcher's owner: one pending entry per changed
// path with the instant of its last event, and at each tick the paths quiet for the configured time leave
// as one `WatchEvent`. A burst (a checkout, a build) thus arrives as one batch, not thousands of events.
// Time is an argument, so tests need no sleeps. Owned by one thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/time.hpp"

namespace zarn::indexer::watcher {

namespace fs = std::filesystem;

// What the watcher hands its owner. Paths are absolute and may name files, folders or things now gone.
struct WatchEvent {
  enum class Kind {
    single_file,  // one path
    batch,        // several, each once; never empty
    // The kernel dropped events: the tree was scanned again, and the index must be compared with the disk.
    rescan,
  };
  Kind kind = Kind::batch;
  std::vector<fs::path> paths;  // none for `rescan`

  bool operator==(const WatchEvent&) const = default;
};

class Debouncer {
public:
  Debouncer(std::chrono::milliseconds quiet, size_t batch_threshold)
      : quiet_(quiet), batch_threshold_(batch_threshold) {}

  // Marks the path changed at `now`, replacing an earlier mark.
  void touch(const fs::path& path, time::Instant now) { pending_[path.native()] = now; }

  // The paths quiet since `now - quiet`, gone from the pending set: alone when exactly one is ready and at
  // most `batch_threshold` others still wait, else as one batch. None when no path is ready.
  std::optional<WatchEvent> flush(time::Instant now);

  size_t pending() const { return pending_.size(); }

private:
  std::chrono::milliseconds quiet_;
  size_t batch_threshold_;
  std::unordered_map<std::string, time::Instant> pending_;
};

}  // namespace zarn::indexer::watcher
