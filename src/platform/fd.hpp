#pragma once
// An owned file descriptor and the few things every system call wrapper of this layer shares: the error for a
// failed call and deadlines on the steady clock. Every descriptor the layer opens is close-on-exec, so that a
// child started by another thread never inherits one. An object is used by one thread at a time.

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace zarn::platform {

inline constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

using Clock = std::chrono::steady_clock;
// A point on the steady clock; none waits for ever.
using Deadline = std::optional<Clock::time_point>;

inline Deadline deadline_after(std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return std::nullopt;
  return Clock::now() + *timeout;
}

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends close-on-exec and numbered above the standard three, so that handing one to a child as its
// standard input or output always clears the flag.
Pipe make_pipe();

void set_nonblocking(int fd);

// "<what>: <the system's reason for err>".
Error system_error(std::string_view what, int err);

}  // namespace zarn::platform
