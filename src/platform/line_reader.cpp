#include "platform/line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/detail/wait.hpp"

namespace zarn::platform {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

bool LineReader::fill(const Deadline& deadline) {
  char chunk[kReadChunk];
  for (;;) {
    if (!detail::wait_for(fd_, POLLIN, deadline)) return false;
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n == 0) {
      end_ = true;
      return true;
    }
    if (errno != EINTR && errno != EAGAIN) throw system_error("cannot read", errno);
  }
}

void LineReader::consume(size_t n) {
  start_ += n;
  scanned_ = 0;
  if (start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

LineReader::Status LineReader::read_line(std::string& line, const Deadline& deadline) {
  for (;;) {
    std::string_view rest = unread();
    size_t newline = rest.find('\n', scanned_);
    if (newline != std::string_view::npos) {
      if (newline > max_line_) break;
      line.assign(rest.substr(0, newline));
      consume(newline + 1);
      return Status::ok;
    }
    scanned_ = rest.size();
    if (scanned_ > max_line_) break;
    if (end_) {
      if (rest.empty()) return Status::end;
      line.assign(rest);
      consume(rest.size());
      return Status::ok;
    }
    if (!fill(deadline)) return Status::timed_out;
  }
  throw Error::format("a line is longer than {} bytes", max_line_);
}

LineReader::Status LineReader::read_exact(size_t n, std::string& out, const Deadline& deadline) {
  while (unread().size() < n) {
    if (end_) return Status::end;
    if (!fill(deadline)) return Status::timed_out;
  }
  out.assign(unread().substr(0, n));
  consume(n);
  return Status::ok;
}

void write_all(int fd, std::string_view data, const Deadline& deadline) {
  detail::SigpipeGuard guard;
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n >= 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) throw Error("the reader has closed its end");
    if (errno != EAGAIN) throw system_error("cannot write", errno);
    if (!detail::wait_for(fd, POLLOUT, deadline)) throw Error("timed out writing");
  }
}

void write_line(int fd, std::string_view line, const Deadline& deadline) {
  std::string framed;
  framed.reserve(line.size() + 1);
  framed.append(line).push_back('\n');
  write_all(fd, framed, deadline);
}

}  // namespace zarn::platform
