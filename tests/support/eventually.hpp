#pragma once
// Waiting in tests for what another process or thread brings about: polls until it holds or time runs out.

#include <chrono>
#include <thread>

namespace zarn::testing {

// True as soon as `ready()` is; its last answer once `limit` has passed. Polls every 20 ms.
template <typename Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

}  // namespace zarn::testing
