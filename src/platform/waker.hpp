#pragma once
// Wakes a thread blocked in poll from another thread: a blocking wait watches `fd()` beside what it waits
// for. Once woken it stays so until `clear`, which suits a request to stop. Any thread may call `wake`.

#include "platform/fd.hpp"

namespace zarn::platform {

class Waker {
public:
  Waker();
  void wake();
  void clear();
  int fd() const { return fd_.get(); }

private:
  Fd fd_;
};

}  // namespace zarn::platform
