#include "platform/waker.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zarn::platform {

Waker::Waker() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!fd_) throw system_error("cannot create an eventfd", errno);
}

void Waker::wake() {
  uint64_t one = 1;
  // Fails only when the counter is full, and then it is set anyway.
  [[maybe_unused]] ssize_t n = write(fd_.get(), &one, sizeof one);
}

void Waker::clear() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = read(fd_.get(), &count, sizeof count);
}

}  // namespace zarn::platform
