#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

constexpr mode_t kLockFileMode = 0600;
// A timed wait retries; the pause doubles from the first to the last.
constexpr auto kFirstRetry = 1ms;
constexpr auto kLastRetry = 50ms;

// Where the lock file is: `name` relative to `dir` (AT_FDCWD for a whole path), shown as `shown`.
struct Place {
  int dir = AT_FDCWD;
  fs::path name;
  fs::path shown;
};

// Never through a link: the note we write truncates the file first.
Fd open_lock_file(const Place& place) {
  const fs::path& path = place.shown;
  Fd fd(openat(place.dir, place.name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode));
  if (!fd && errno == ELOOP)
    throw Error::format("refusing the lock file {}: it is a link; remove it", path.string());
  if (!fd) throw system_error("cannot open the lock file " + path.string(), errno);
  return fd;
}

// True when taken; false when another holds it and `wait` is false.
bool lock(const Fd& fd, bool wait, const fs::path& path) {
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file; l_pid must be 0
  for (;;) {
    if (fcntl(fd.get(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) return true;
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
    throw system_error("cannot lock " + path.string(), errno);
  }
}

// False when the holder we waited for deleted the file, or another took its place: the lock is worth nothing.
bool still_named(const Fd& fd, const Place& place) {
  const fs::path& path = place.shown;
  struct stat held {};
  struct stat named {};
  if (fstat(fd.get(), &held) != 0) throw system_error("cannot read the lock file " + path.string(), errno);
  if (fstatat(place.dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    throw system_error("cannot read the lock file " + path.string(), errno);
  }
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::optional<FileLock> FileLock::try_acquire(const fs::path& path) {
  const Place place{.name = path, .shown = path};
  for (;;) {
    Fd fd = open_lock_file(place);
    if (!lock(fd, false, path)) return std::nullopt;
    if (still_named(fd, place)) return FileLock(std::move(fd), Fd(), path);
  }
}

std::optional<FileLock> FileLock::try_acquire(const Folder& folder, std::string_view name) {
  const Place place{
      .dir = folder.fd(), .name = std::string(name), .shown = folder.path() / std::string(name)};
  for (;;) {
    Fd fd = open_lock_file(place);
    if (!lock(fd, false, place.shown)) return std::nullopt;
    if (!still_named(fd, place)) continue;
    Fd dir(fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0));
    if (!dir) throw system_error("cannot keep the folder of the lock file " + place.shown.string(), errno);
    return FileLock(std::move(fd), std::move(dir), place.name);
  }
}

std::optional<FileLock> FileLock::acquire(const fs::path& path,
                                          std::optional<std::chrono::milliseconds> timeout) {
  // A blocking lock has no timeout, so a timed wait polls.
  const auto until = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  Clock::duration pause = kFirstRetry;
  const Place place{.name = path, .shown = path};
  for (;;) {
    Fd fd = open_lock_file(place);
    if (lock(fd, !timeout, path)) {
      if (still_named(fd, place)) return FileLock(std::move(fd), Fd(), path);
      continue;
    }
    const auto now = Clock::now();
    if (now >= until) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - now));
    pause = std::min<Clock::duration>(pause * 2, kLastRetry);
  }
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
    dir_ = std::move(other.dir_);
    path_ = std::move(other.path_);
    remove_ = other.remove_;
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() {
  if (fd_ && remove_) unlinkat(dir_ ? dir_.get() : AT_FDCWD, path_.c_str(), 0);
  fd_.reset();
}

void FileLock::set_note(std::string_view text) {
  if (ftruncate(fd_.get(), 0) != 0 ||
      pwrite(fd_.get(), text.data(), text.size(), 0) != ssize_t(text.size())) {
    throw system_error("cannot write the lock file's note", errno);
  }
}

}  // namespace zarn::platform
