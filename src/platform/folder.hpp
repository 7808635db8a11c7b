#pragma once
// A folder held open by descriptor, and the files made in it. Once opened, every file is created relative to
// the descriptor and never through a link, so that a folder renamed or swapped for a link afterwards cannot
// lead a write anywhere else. An object is used by one thread at a time.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/fd.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

enum class Create : unsigned char { no, yes };

class Folder {
public:
  // Opens `path` as given, following links: for folders the caller chooses, such as a temporary one.
  static Folder open(const fs::path& path);
  // Opens `base` as given, then each name of the relative path `inside` from the folder before it, never
  // through a link, creating those missing (0755 less the umask), and `base` itself, when asked. The result
  // therefore lies inside `base` whatever the names on the way are. Throws `Error` naming the first name that
  // is a link, not a folder, missing (without `create`), "..", or cannot be opened.
  static Folder open_beneath(const fs::path& base, const fs::path& inside, Create create);

  const fs::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  // A folder inside this one, as `open_beneath` opens it.
  Folder open_child(std::string_view name, Create create) const;

  // Replaces the file `name` with `content`, through a temporary file of a unique name in this folder that
  // gets exactly `mode`, is flushed and renamed over `name`; then flushes the folder. Throws `Error` naming
  // the file; the temporary file is then gone, and `name` unchanged unless only the last flush failed.
  void write_atomic(std::string_view name, std::string_view content, mode_t mode) const;
  // A new file opened for writing with `mode` (less the umask). Throws when anything, a link included, is
  // already there.
  Fd create_new(std::string_view name, unsigned mode) const;
  // `name` opened with `flags` (O_NOFOLLOW and O_CLOEXEC added) and, when created, `mode`. Throws `Error`
  // naming the file, and what was refused when it is a link.
  Fd open_file(std::string_view name, int flags, unsigned mode) const;

  // Renames `from` to `to` in this folder (replacing `to`). Throws `Error` naming both.
  void rename(std::string_view from, std::string_view to) const;
  // As `rename` and `unlinkat`, for files that may well be missing: false when it did nothing.
  bool try_rename(std::string_view from, std::string_view to) const;
  bool try_remove(std::string_view name) const;

  // Whether `path()` still names the folder held, rather than another put in its place.
  bool still_named() const;

private:
  Folder(Fd fd, fs::path path);

  Fd fd_;
  fs::path path_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

}  // namespace zarn::platform
