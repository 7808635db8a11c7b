#pragma once
// A regular file opened for reading a part at a time, for files that others name and that may grow without
// end, as an agent's transcript does. Opening never waits, and anything but a regular file is refused: a pipe
// would be waited on for ever and a device such as /dev/zero read without end. An object is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fd.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

class RegularFile {
public:
  // None when nothing is there (a dangling link included). Throws `Error` naming the file and what it is
  // when it is no regular file, or when it cannot be opened.
  static std::optional<RegularFile> open(const fs::path& path);

  // The size when opened.
  uint64_t size() const { return size_; }
  // Up to `length` bytes from `offset`; fewer at the end of the file. Throws `Error` naming the file.
  std::string read_at(uint64_t offset, size_t length) const;

private:
  RegularFile(Fd fd, fs::path path, uint64_t size)
      : fd_(std::move(fd)), path_(std::move(path)), size_(size) {}

  Fd fd_;
  fs::path path_;
  uint64_t size_ = 0;
};

}  // namespace zarn::platform
