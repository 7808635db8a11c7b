#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zarn::platform {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersBits = 0077;
constexpr size_t kReadChunk = 64 * 1024;

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::folder;
  if (S_ISLNK(mode)) return FileType::symlink;
  return FileType::other;
}

FileType type_of_entry(const dirent& entry, int dir_fd) {
  switch (entry.d_type) {
    case DT_REG:
      return FileType::regular;
    case DT_DIR:
      return FileType::folder;
    case DT_LNK:
      return FileType::symlink;
    case DT_UNKNOWN:
      break;  // some file systems do not say
    default:
      return FileType::other;
  }
  struct stat st {};
  if (fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return FileType::other;
  return type_of(st.st_mode);
}

// "/a/b/" as "/a/b": a trailing separator would make the kernel follow a link in the last component.
fs::path without_trailing_separator(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The null device stands in for "no file" (as in core.excludesFile = /dev/null) and reads as empty. Any
// other device, such as /dev/zero or a terminal, which a link in a cloned repository could name, is refused:
// it would be read without end, or waited on.
bool is_null_device(const struct stat& st) {
  struct stat null_device {};
  return stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) && S_ISCHR(st.st_mode) &&
         st.st_rdev == null_device.st_rdev;
}

struct OpenedFile {
  Fd fd;
  struct stat st {};
};

// The file opened for reading and tested on that one open file: `regular_only` refuses all but a regular
// file. None when it does not exist.
std::optional<OpenedFile> open_for_reading(const fs::path& path, bool regular_only) {
  // Opened without blocking, so that a pipe planted under a file's name cannot hang us; it is refused.
  OpenedFile file{.fd = Fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
  if (!file.fd) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw system_error("cannot open " + path.string(), errno);
  }
  const struct stat& st = file.st;
  if (fstat(file.fd.get(), &file.st) != 0)
    throw system_error("cannot read the metadata of " + path.string(), errno);
  if (regular_only && !S_ISREG(st.st_mode)) {
    throw Error::format("cannot read {}: it is not a regular file", path.string());
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    throw Error::format("cannot read {}: it is a pipe or a socket, not a file", path.string());
  }
  if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && !is_null_device(st)) {
    throw Error::format("cannot read {}: it is a device, not a file", path.string());
  }
  const int fd = file.fd.get();
  if (int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    throw system_error("cannot read " + path.string(), errno);
  }
  return file;
}

void for_each_block(const OpenedFile& file, const fs::path& path,
                    const std::function<void(std::string_view)>& block) {
  char buffer[kReadChunk];
  for (;;) {
    ssize_t n = read(file.fd.get(), buffer, sizeof buffer);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw system_error("cannot read " + path.string(), errno);
    }
    block(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

std::optional<std::string> read_opened(const fs::path& path, size_t max_bytes, bool regular_only) {
  std::optional<OpenedFile> file = open_for_reading(path, regular_only);
  if (!file) return std::nullopt;
  std::string text;
  if (S_ISREG(file->st.st_mode)) text.reserve(std::min<size_t>(file->st.st_size, max_bytes));
  for_each_block(*file, path, [&](std::string_view block) {
    if (block.size() > max_bytes - text.size()) {
      throw Error::format("{} is larger than {} bytes", path.string(), max_bytes);
    }
    text.append(block);
  });
  return text;
}

}  // namespace

void ensure_private_folder(const fs::path& folder) {
  fs::path path = without_trailing_separator(folder);
  if (mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
    throw system_error("cannot create the folder " + path.string(), errno);
  }
  check_private_folder(path);
}

void check_private_folder(const fs::path& folder) {
  fs::path path = without_trailing_separator(folder);
  // Checked through a descriptor, so that what is checked is what was opened.
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) {
    throw system_error("refusing " + path.string() + ": not a folder of ours", errno);
  }
  if (st.st_uid != geteuid()) {
    throw Error::format("refusing {}: it belongs to user {}, not to us ({}); remove it", path.string(),
                        st.st_uid, geteuid());
  }
  if ((st.st_mode & kOthersBits) != 0 || (st.st_mode & S_IRWXU) != S_IRWXU) {
    throw Error::format("refusing {}: its mode is {:o}, not 700; remove it or run chmod 700 on it",
                        path.string(), st.st_mode & 07777);
  }
}

std::optional<std::string> read_file(const fs::path& path, size_t max_bytes) {
  return read_opened(path, max_bytes, false);
}

std::optional<std::string> read_regular_file(const fs::path& path, size_t max_bytes) {
  return read_opened(path, max_bytes, true);
}

bool read_regular_file_blocks(const fs::path& path, const std::function<void(std::string_view)>& block) {
  std::optional<OpenedFile> file = open_for_reading(path, true);
  if (!file) return false;
  for_each_block(*file, path, block);
  return true;
}

Fd create_new_file(const fs::path& path, unsigned mode) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (!fd) throw system_error("cannot create " + path.string(), errno);
  return fd;
}

std::optional<FileInfo> file_info(const fs::path& path, Links links) {
  struct stat st {};
  int rc = links == Links::follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc != 0) {
    // A loop of links leads nowhere, as a dangling one does.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
    throw system_error("cannot read the metadata of " + path.string(), errno);
  }
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  return FileInfo{type_of(st.st_mode), static_cast<uint64_t>(st.st_size),
                  static_cast<int64_t>(st.st_mtim.tv_sec) * kNanosPerSecond + st.st_mtim.tv_nsec,
                  static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool may_read(const fs::path& path) {
  return access(path.c_str(), R_OK) == 0;
}

bool may_write_in(const fs::path& folder) {
  return access(folder.c_str(), W_OK) == 0;
}

bool may_list(const fs::path& folder) {
  return static_cast<bool>(Fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

std::vector<FolderEntry> list_folder(const fs::path& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw system_error("cannot open the folder " + path.string(), errno);
  DIR* dir = fdopendir(fd.get());
  if (dir == nullptr) throw system_error("cannot read the folder " + path.string(), errno);
  fd.release();  // the stream owns it now
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      entries.push_back({std::string(name), type_of_entry(*entry, dirfd(dir))});
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  if (err != 0) throw system_error("cannot read the folder " + path.string(), err);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

}  // namespace zarn::platform
