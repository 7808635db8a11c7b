#include "platform/detail/socket.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/detail/wait.hpp"

namespace zarn::platform::detail {
namespace {

// A local listener with a full backlog refuses at once; we try again this often.
constexpr auto kFullBacklogRetry = std::chrono::milliseconds(5);

}  // namespace

Fd new_socket(int family) {
  Fd fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) throw system_error("cannot create a socket", errno);
  return fd;
}

int connect_socket(const Fd& fd, const sockaddr* address, socklen_t length, const Deadline& deadline) {
  for (;;) {
    if (connect(fd.get(), address, length) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (deadline && Clock::now() >= *deadline) return ETIMEDOUT;
      std::this_thread::sleep_for(kFullBacklogRetry);
      continue;
    }
    if (errno != EINPROGRESS) return errno;
    if (!wait_for(fd.get(), POLLOUT, deadline)) return ETIMEDOUT;
    int err = 0;
    socklen_t size = sizeof err;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
    return err;
  }
}

}  // namespace zarn::platform::detail
