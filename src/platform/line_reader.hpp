#pragma once
// The one line reader, and writes that honour a deadline, over any descriptor: a socket, a pipe, a terminal.
// Lines are bytes up to "\n", which is dropped; nothing else ("\r" included) is touched. Waits are poll on
// the steady clock. A deadline holds for writes only on a non-blocking descriptor (as the sockets of this
// layer are); on a blocking one a write may wait for the reader.
//
// A reader belongs to one thread; one thread may read while another writes to the same socket.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fd.hpp"

namespace zarn::platform {

inline constexpr size_t kDefaultMaxLine = 64 * 1024 * 1024;

class LineReader {
public:
  enum class Status : unsigned char { ok, end, timed_out };

  // Does not own `fd`.
  explicit LineReader(int fd, size_t max_line = kDefaultMaxLine) : fd_(fd), max_line_(max_line) {}

  // The next line into `line`. At the end of input a last line without "\n" still comes, as `ok`.
  // Throws when a line exceeds `max_line` bytes or reading fails.
  Status read_line(std::string& line, const Deadline& deadline = {});
  // Exactly `n` bytes, after what earlier calls read: for framed formats.
  Status read_exact(size_t n, std::string& out, const Deadline& deadline = {});

private:
  // Reads more into the buffer. False when the deadline passes first.
  bool fill(const Deadline& deadline);
  std::string_view unread() const { return std::string_view(buffer_).substr(start_); }
  void consume(size_t n);

  int fd_;
  size_t max_line_;
  std::string buffer_;
  size_t start_ = 0;    // of what is not yet handed out
  size_t scanned_ = 0;  // bytes after start_ known to hold no "\n"
  bool end_ = false;
};

// Throws when the deadline passes, the reader has gone, or writing fails.
void write_all(int fd, std::string_view data, const Deadline& deadline = {});
// `line` and "\n" in one write.
void write_line(int fd, std::string_view line, const Deadline& deadline = {});

}  // namespace zarn::platform
