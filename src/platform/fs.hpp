#pragma once
// Folder and file helpers that need system calls: private folders that both ends of a local socket check,
// reading whole files with a cap, metadata, and listings in a stable order. Any thread may call them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

// Makes sure that `path` is a real folder (no link), owned by us, that no one else may enter or change.
// Throws otherwise, naming the fault: someone else could read or plant what we keep there.
void check_private_folder(const fs::path& path);
// Creates `path` 0700 if it is missing (its parent must exist), then checks it as above.
void ensure_private_folder(const fs::path& path);

// The whole file; none when it does not exist. Throws when it holds more than `max_bytes`, cannot be read, or
// is a pipe or a socket (which it never waits on) or a device other than /dev/null (which reads as empty).
std::optional<std::string> read_file(const fs::path& path, size_t max_bytes = kNoLimit);
// As `read_file` for a path that must lead to a regular file, as a file that a repository names does: none
// when nothing is there (a dangling link included); throws when it is anything else, such as a device,
// which a link to /dev/zero would make a read that never ends.
std::optional<std::string> read_regular_file(const fs::path& path, size_t max_bytes = kNoLimit);
// As `read_regular_file`, handing the bytes to `block` a piece at a time, so that a file of any size costs
// one buffer: false when nothing is there.
bool read_regular_file_blocks(const fs::path& path, const std::function<void(std::string_view)>& block);

// A new file opened for writing with `mode` (less the umask). Throws when anything, a link included, is
// already there: a name that others can guess then never leads our writes into their file.
Fd create_new_file(const fs::path& path, unsigned mode);

enum class FileType : unsigned char { regular, folder, symlink, other };

struct FileInfo {
  FileType type = FileType::other;
  uint64_t size = 0;
  int64_t mtime_ns = 0;  // since the epoch
  uint64_t device = 0;   // with `inode`, which file this is: a file renamed over the path differs
  uint64_t inode = 0;
  bool is_regular() const { return type == FileType::regular; }
  bool operator==(const FileInfo&) const = default;  // the same file, as it was last written
};

enum class Links : unsigned char { follow, no_follow };

// None when nothing is there (or a link, or a loop of links, leads nowhere, when followed).
std::optional<FileInfo> file_info(const fs::path& path, Links links = Links::follow);

// Whether this process may read the file, asked with `access`, which opens nothing: opening a database file
// and closing it again would drop the locks that SQLite holds on it in this process.
bool may_read(const fs::path& path);
// Whether this process may create or change files in the folder (false on a read-only file system).
bool may_write_in(const fs::path& folder);
// Whether the folder can be opened for listing.
bool may_list(const fs::path& folder);

struct FolderEntry {
  std::string name;
  FileType type = FileType::other;  // of the entry itself: a link is a symlink
};

// The entries but "." and "..", sorted by name as bytes. Throws when the folder cannot be read.
std::vector<FolderEntry> list_folder(const fs::path& path);

}  // namespace zarn::platform
