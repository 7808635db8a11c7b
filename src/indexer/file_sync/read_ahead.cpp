#include "indexer/file_sync/read_ahead.hpp"

namespace zarn::indexer::incremental {

ReadAhead::ReadAhead(std::span<const fs::path> paths, Reader reader, size_t threads, size_t window)
    : paths_(paths), reader_(std::move(reader)), window_(std::max<size_t>(window, 1)), ready_(paths.size()) {
  threads = std::min(std::max<size_t>(threads, 1), paths.size());
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  workers_.clear();  // joins
}

void ReadAhead::work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || next_ >= paths_.size() || next_ < taken_ + window_; });
      if (stopping_ || next_ >= paths_.size()) return;
      index = next_++;
    }
    FileReading reading = reader_(paths_[index]);
    {
      std::lock_guard lock(mutex_);
      ready_[index] = std::move(reading);
    }
    changed_.notify_all();
  }
}

FileReading ReadAhead::take(size_t index) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ready_[index].has_value(); });
  FileReading reading = std::move(*ready_[index]);
  ready_[index].reset();
  taken_ = index + 1;
  lock.unlock();
  changed_.notify_all();
  return reading;
}

}  // namespace zarn::indexer::incremental
