#pragma once
// An exclusive advisory lock on a file, held through an open-file-description lock: two holders in one
// process exclude each other as two processes do, and the kernel drops the lock with the process, so a killed
// holder leaves nothing to clean up. A lock is held only while its path still names the locked file, so a
// holder may delete the file as it lets go and a waiter that locked the deleted file tries again. An object
// belongs to one thread at a time; any thread may take a lock.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/fd.hpp"
#include "platform/folder.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

class FileLock {
public:
  // Opens `path` (created 0600) and takes the lock. Empty when another holds it.
  [[nodiscard]] static std::optional<FileLock> try_acquire(const fs::path& path);
  // Waits up to `timeout` for the lock, or for ever when there is none. Empty when the wait runs out.
  [[nodiscard]] static std::optional<FileLock> acquire(const fs::path& path,
                                                       std::optional<std::chrono::milliseconds> timeout);
  // As `try_acquire` for the file `name` in `folder`, reached through its descriptor: a folder swapped for a
  // link after it was opened cannot move the lock, or its note, elsewhere.
  [[nodiscard]] static std::optional<FileLock> try_acquire(const Folder& folder, std::string_view name);

  FileLock(FileLock&& other) noexcept = default;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  // Replaces the file's content, for whoever waits to read who holds it.
  void set_note(std::string_view text);
  // Deletes the file when the lock is let go, before anyone else can take it.
  void remove_when_released() { remove_ = true; }

private:
  FileLock(Fd fd, Fd dir, fs::path path) : fd_(std::move(fd)), dir_(std::move(dir)), path_(std::move(path)) {}
  void release();

  Fd fd_;
  Fd dir_;  // the folder `path_` is relative to; none when it is the whole path
  fs::path path_;
  bool remove_ = false;
};

}  // namespace zarn::platform
