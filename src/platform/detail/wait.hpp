#pragma once
// Inside the layer: poll with a deadline, and writes that cannot kill the process with SIGPIPE.

#include <cstddef>
#include <string_view>

#include "platform/fd.hpp"

namespace zarn::platform::detail {

// Milliseconds to hand to poll: -1 for no deadline, 0 once it has passed, rounded up otherwise so that
// the wait never ends early.
int poll_timeout(const Deadline& deadline);

// Waits for `events` on `fd`. False when the deadline passes first.
bool wait_for(int fd, short events, const Deadline& deadline);

// Blocks SIGPIPE in this thread while alive, and swallows one raised meanwhile, so that writing to a closed
// pipe or socket fails with EPIPE whatever the process does with the signal.
class SigpipeGuard {
public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
  bool was_pending_ = false;
  bool was_blocked_ = false;
};

}  // namespace zarn::platform::detail
