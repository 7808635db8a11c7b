#pragma once
// The changed files whose sync could not be stored (a full disk, a database that refused the write), kept
// until a sync stores them. Retries back off, from two seconds to five minutes, so that a disk that stays
// full is not hammered. A daemon that ends with some still here loses nothing: their cache rows still hold
// what the index last stored, so the start-up compare with the disk finds them again. Any thread may call.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "base/time.hpp"

namespace zarn::indexer {

namespace fs = std::filesystem;

class UnstoredChanges {
public:
  // `path`'s sync failed at `now`: it is due again after the next back-off.
  void failed(const fs::path& path, time::Instant now);
  // `path` is in the index now.
  void stored(const fs::path& path);
  // The files due for another try at `now`, in path order; each is not due again until it fails or its
  // back-off runs out once more, so a retry in flight is not handed out twice.
  std::vector<fs::path> take_due(time::Instant now);
  // How many are waiting below `root`.
  size_t count_under(const fs::path& root) const;

private:
  struct Retry {
    unsigned failures = 0;
    time::Instant due;
  };
  static std::chrono::milliseconds back_off(unsigned failures);

  mutable std::mutex mutex_;
  std::map<fs::path, Retry> files_;
};

}  // namespace zarn::indexer
