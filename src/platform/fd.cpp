#include "platform/fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace zarn::platform {
namespace {

constexpr int kFirstFreeFd = 3;  // above standard input, output and error

// Moves a descriptor that landed on 0, 1 or 2 (when ours were closed) above them.
Fd above_standard(int fd) {
  if (fd >= kFirstFreeFd) return Fd(fd);
  Fd low(fd);
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
  if (moved < 0) throw system_error("cannot duplicate a descriptor", errno);
  return Fd(moved);
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) close(fd_);  // Linux frees the descriptor even when close reports EINTR
  fd_ = fd;
}

Pipe make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw system_error("cannot create a pipe", errno);
  return Pipe{above_standard(ends[0]), above_standard(ends[1])};
}

void set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    throw system_error("cannot make a descriptor non-blocking", errno);
  }
}

Error system_error(std::string_view what, int err) {
  return Error::format("{}: {}", what, std::strerror(err));
}

}  // namespace zarn::platform
