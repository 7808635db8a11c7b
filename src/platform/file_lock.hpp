#pragma once
// An exclusive advisory lock on a file, held through an open-file-description lock: two holders in one
// process exclude each other as two processes do, and the kernel drops the lock with the process, so a killed
// holder leaves nothing to clean up. Lock files are never deleted (a deleted one would let a second holder
// in). An object belongs to one thread at a time; any thread may take a lock.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/fd.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

class FileLock {
public:
  // Opens `path` (created 0600) and takes the lock. Empty when another holds it.
  [[nodiscard]] static std::optional<FileLock> try_acquire(const fs::path& path);
  // Waits up to `timeout` for the lock, or for ever when there is none. Empty when the wait runs out.
  [[nodiscard]] static std::optional<FileLock> acquire(const fs::path& path,
                                                       std::optional<std::chrono::milliseconds> timeout);

  // Replaces the file's content, for whoever waits to read who holds it.
  void set_note(std::string_view text);

private:
  explicit FileLock(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

}  // namespace zarn::platform
