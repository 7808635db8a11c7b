#include "platform/folder.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace zarn::platform {
namespace {

constexpr mode_t kNewFolderMode = 0755;
constexpr int kTempNameAttempts = 100;

std::string link_target(int dir_fd, const std::string& name) {
  std::array<char, 4096> buffer{};
  ssize_t n = readlinkat(dir_fd, name.c_str(), buffer.data(), buffer.size() - 1);
  return n < 0 ? std::string("?") : std::string(buffer.data(), static_cast<size_t>(n));
}

bool is_link(int dir_fd, const std::string& name) {
  struct stat st {};
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

Error link_refused(int dir_fd, const std::string& name, const fs::path& path) {
  return Error::format(
      "refusing {}: it is a symbolic link (to {}), and a write through it would land outside", path.native(),
      link_target(dir_fd, name));
}

// One name opened as a folder below `dir_fd`, never through a link.
Fd open_folder_at(int dir_fd, const std::string& name, const fs::path& path, Create create) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  Fd fd(openat(dir_fd, name.c_str(), kFlags));
  if (!fd && errno == ENOENT && create == Create::yes) {
    if (mkdirat(dir_fd, name.c_str(), kNewFolderMode) != 0 && errno != EEXIST)
      throw system_error("cannot create the folder " + path.native(), errno);
    fd = Fd(openat(dir_fd, name.c_str(), kFlags));
  }
  if (fd) return fd;
  const int err = errno;
  if ((err == ELOOP || err == ENOTDIR) && is_link(dir_fd, name)) throw link_refused(dir_fd, name, path);
  if (err == ENOTDIR) throw Error::format("refusing {}: it is not a folder", path.native());
  throw system_error("cannot open the folder " + path.native(), err);
}

std::string temp_name(std::string_view name) {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    throw system_error("cannot draw a temporary name", errno);
  return fmt::format("{}.tmp-{:012x}", name, random & 0xffffffffffffULL);
}

void write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw system_error("cannot write it", errno);
    content.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

Folder::Folder(Fd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) throw system_error("cannot read the metadata of " + path_.native(), errno);
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
}

Folder Folder::open(const fs::path& path) {
  const fs::path folder = path.empty() ? fs::path(".") : path;
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw system_error("cannot open the folder " + folder.native(), errno);
  return Folder(std::move(fd), folder);
}

Folder Folder::open_beneath(const fs::path& base, const fs::path& inside, Create create) {
  if (create == Create::yes) {
    std::error_code ignored;  // opening it says what is wrong
    fs::create_directories(base, ignored);
  }
  Folder folder = open(base);
  for (const fs::path& part : inside) {
    if (part.empty() || part == ".") continue;
    folder = folder.open_child(part.native(), create);
  }
  return folder;
}

Folder Folder::open_child(std::string_view name, Create create) const {
  const std::string text(name);
  const fs::path path = path_ / text;
  if (text.empty() || text == ".." || text.find('/') != std::string::npos)
    throw Error::format("refusing {}: not a plain folder name", path.native());
  return Folder(open_folder_at(fd_.get(), text, path, create), path);
}

Fd Folder::open_file(std::string_view name, int flags, unsigned mode) const {
  const std::string text(name);
  Fd fd(openat(fd_.get(), text.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (fd) return fd;
  const int err = errno;
  if (err == ELOOP && is_link(fd_.get(), text)) throw link_refused(fd_.get(), text, path_ / text);
  throw system_error("cannot open " + (path_ / text).native(), err);
}

Fd Folder::create_new(std::string_view name, unsigned mode) const {
  return open_file(name, O_WRONLY | O_CREAT | O_EXCL, mode);
}

void Folder::write_atomic(std::string_view name, std::string_view content, mode_t mode) const {
  const fs::path target = path_ / std::string(name);
  with_context(fmt::format("cannot write {}", target.native()), [&] {
    std::string temp;
    Fd fd;
    for (int attempt = 0; !fd; ++attempt) {
      temp = temp_name(name);
      fd = Fd(openat(fd_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd && (errno != EEXIST || attempt == kTempNameAttempts))
        throw system_error("cannot create a temporary file beside it", errno);
    }
    try {
      if (fchmod(fd.get(), mode) != 0) throw system_error("cannot set its mode", errno);
      write_all(fd.get(), content);
      if (fsync(fd.get()) != 0) throw system_error("cannot flush it", errno);
      if (close(fd.release()) != 0) throw system_error("cannot close it", errno);
      // renameat replaces a link named `name` itself; it never writes where one points.
      if (renameat(fd_.get(), temp.c_str(), fd_.get(), std::string(name).c_str()) != 0)
        throw system_error("cannot rename the temporary file over it", errno);
    } catch (...) {
      unlinkat(fd_.get(), temp.c_str(), 0);
      throw;
    }
    if (fsync(fd_.get()) != 0) throw system_error("cannot flush its folder", errno);
  });
}

void Folder::rename(std::string_view from, std::string_view to) const {
  if (!try_rename(from, to))
    throw system_error(fmt::format("cannot rename {} to {}", (path_ / std::string(from)).native(),
                                   (path_ / std::string(to)).native()),
                       errno);
}

bool Folder::try_rename(std::string_view from, std::string_view to) const {
  return renameat(fd_.get(), std::string(from).c_str(), fd_.get(), std::string(to).c_str()) == 0;
}

bool Folder::try_remove(std::string_view name) const {
  return unlinkat(fd_.get(), std::string(name).c_str(), 0) == 0;
}

bool Folder::still_named() const {
  struct stat st {};
  return lstat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         static_cast<uint64_t>(st.st_dev) == device_ && static_cast<uint64_t>(st.st_ino) == inode_;
}

}  // namespace zarn::platform
