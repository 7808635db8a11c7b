#include "platform/pipe_exchange.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/detail/wait.hpp"

namespace zarn::platform {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Everything the output holds now, up to its end.
void read_available(int fd, std::string& in, ExchangeResult& result) {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      in.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      result.output_ended = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return;
    throw system_error("cannot read from the child", errno);
  }
}

void write_available(int fd, std::string_view out, ExchangeResult& result) {
  detail::SigpipeGuard guard;
  while (result.written < out.size()) {
    const ssize_t n = write(fd, out.data() + result.written, out.size() - result.written);
    if (n > 0) {
      result.written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0 && errno == EPIPE) {
      result.input_closed = true;
      return;
    }
    throw system_error("cannot write to the child", n < 0 ? errno : EIO);
  }
}

}  // namespace

ExchangeResult exchange(int write_fd, std::string_view out, int read_fd, std::string& in,
                        const Deadline& deadline) {
  ExchangeResult result;
  const bool writing = write_fd >= 0 && !out.empty();
  pollfd fds[2];
  nfds_t count = 0;
  if (read_fd >= 0) fds[count++] = pollfd{read_fd, POLLIN, 0};
  if (writing) fds[count++] = pollfd{write_fd, POLLOUT, 0};
  if (count == 0) return result;
  for (;;) {
    const int n = poll(fds, count, detail::poll_timeout(deadline));
    if (n > 0) break;
    if (n == 0) {
      if (detail::poll_timeout(deadline) != 0) continue;  // woke a little early
      result.timed_out = true;
      return result;
    }
    if (errno != EINTR) throw system_error("poll failed", errno);
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == read_fd) {
      read_available(read_fd, in, result);
    } else if ((fds[i].revents & (POLLERR | POLLHUP)) != 0 && (fds[i].revents & POLLOUT) == 0) {
      result.input_closed = true;
    } else {
      write_available(write_fd, out, result);
    }
  }
  return result;
}

}  // namespace zarn::platform
