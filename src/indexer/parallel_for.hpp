#pragma once
// Runs a body once for each index of a range on the processors this process may use, for pure per-item
// work over large lists (term documents, term vectors) or short lists of heavy items (a parse each). The
// calling thread works too, and the call returns when every index is done. `body` must not throw and must
// touch only what its index owns.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "platform/system.hpp"

namespace zarn::indexer {

// Fewer items than this are not worth a thread.
inline constexpr size_t kItemsPerThread = 256;
// Indexes are handed out in blocks, so that threads rarely meet on the counter.
inline constexpr size_t kParallelBlock = 32;

// How finely a range is shared out: the items that earn a thread, and how many a thread takes at a time.
struct Grain {
  size_t items_per_thread = kItemsPerThread;
  size_t block = kParallelBlock;
};
// Each item is worth a thread of its own.
inline constexpr Grain kHeavyItems{.items_per_thread = 1, .block = 1};

template <typename Body>
void parallel_for(size_t count, const Body& body, Grain grain = {}) {
  const size_t threads = std::min<size_t>(platform::processor_count(), count / grain.items_per_thread);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t first; (first = next.fetch_add(grain.block)) < count;) {
      for (size_t i = first; i < std::min(first + grain.block, count); ++i) body(i);
    }
  };
  std::vector<std::jthread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace zarn::indexer
