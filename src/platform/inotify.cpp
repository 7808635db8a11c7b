#include "platform/inotify.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/detail/wait.hpp"

namespace zarn::platform {
namespace {

static_assert(watch::kModify == IN_MODIFY && watch::kAttrib == IN_ATTRIB &&
              watch::kCloseWrite == IN_CLOSE_WRITE);
static_assert(watch::kMovedFrom == IN_MOVED_FROM && watch::kMovedTo == IN_MOVED_TO &&
              watch::kCreate == IN_CREATE);
static_assert(watch::kDelete == IN_DELETE && watch::kDeleteSelf == IN_DELETE_SELF &&
              watch::kMoveSelf == IN_MOVE_SELF);
static_assert(watch::kOverflow == IN_Q_OVERFLOW && watch::kIgnored == IN_IGNORED &&
              watch::kIsFolder == IN_ISDIR);
static_assert(watch::kOnlyFolder == IN_ONLYDIR && watch::kDontFollow == IN_DONT_FOLLOW);

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

Inotify::Inotify() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  if (!fd_) throw system_error("cannot start watching files", errno);
}

int Inotify::add_watch(const fs::path& path, uint32_t mask) {
  int watch = inotify_add_watch(fd_.get(), path.c_str(), mask);
  if (watch < 0) throw system_error("cannot watch " + path.string(), errno);
  return watch;
}

void Inotify::remove_watch(int watch) {
  // EINVAL: the kernel removed it already (its folder is gone).
  if (inotify_rm_watch(fd_.get(), watch) != 0 && errno != EINVAL) {
    throw system_error("cannot stop a watch", errno);
  }
}

std::vector<WatchEvent> Inotify::read_events(std::optional<std::chrono::milliseconds> timeout) {
  Deadline deadline = deadline_after(timeout);
  pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {waker_.fd(), POLLIN, 0}};
  int n = 0;
  while ((n = poll(fds, 2, detail::poll_timeout(deadline))) < 0) {
    if (errno != EINTR) throw system_error("poll failed", errno);
  }
  if (fds[1].revents != 0) waker_.clear();
  std::vector<WatchEvent> events;
  if (fds[0].revents == 0) return events;

  alignas(inotify_event) char buffer[kBufferSize];
  for (;;) {
    ssize_t got = read(fd_.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return events;
      throw system_error("cannot read file events", errno);
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      events.push_back(
          {event->wd, event->mask, event->cookie, event->len > 0 ? std::string(event->name) : ""});
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace zarn::platform
