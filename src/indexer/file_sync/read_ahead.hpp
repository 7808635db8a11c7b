#pragma once
// Reads the files of a batch on a pool of threads while one thread takes the readings in list order. At
// most `window` readings wait at a time, so a slow writer never lets parsed files pile up. The pool lives
// with the object; `take` is for the one thread that owns it.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "indexer/file_sync/reading.hpp"

namespace zarn::indexer::incremental {

class ReadAhead {
public:
  using Reader = std::function<FileReading(const fs::path&)>;  // must not throw

  ReadAhead(std::span<const fs::path> paths, Reader reader, size_t threads, size_t window);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The reading of `paths[index]`; call it for 0, 1, 2, ... in turn.
  FileReading take(size_t index);

private:
  void work();

  std::span<const fs::path> paths_;
  Reader reader_;
  size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<FileReading>> ready_;
  size_t next_ = 0;   // the next path a worker claims
  size_t taken_ = 0;  // readings handed out so far
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last: they stop before the state above goes
};

}  // namespace zarn::indexer::incremental
