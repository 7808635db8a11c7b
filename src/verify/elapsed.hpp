#pragma once
// Whole milliseconds on the steady clock, for the phase timings of the completion check. Any thread.

#include <chrono>
#include <cstdint>

namespace zarn::verify {

using Instant = std::chrono::steady_clock::time_point;

inline uint64_t elapsed_ms(Instant start) {
  const auto now = std::chrono::steady_clock::now();
  if (now < start) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace zarn::verify
