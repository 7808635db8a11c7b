#pragma once
// A daemon that answered a burst of agents keeps what the burst used: every pool keeps its idle connections
// with their page caches until somebody asks it again, and the allocator keeps the freed heap of every
// thread's arena. This pass gives both back, so the daemon returns to near its idle size once a burst is
// over. Runs on its periodic task's thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::daemon {

inline constexpr std::chrono::seconds kMemoryReleaseFirstDelay{30};
inline constexpr std::chrono::seconds kMemoryReleasePeriod{30};

// Blocks from this size on are mapped on their own and handed back when freed. A request's or a sync's large
// transient buffers would otherwise stay in the arenas until the next release pass, and under agents that
// call every second or two the daemon's size was that of its last few bursts together.
inline constexpr size_t kLargeBlockBytes = size_t{1} << 20;

// Closes the idle connections past their idle time (by each pool's clock) in the served repositories' pools
// and the registry's, has the rest drop their caches, then trims the heap. Never throws.
void release_idle_memory(const std::vector<socket_server::ServedRepo>& repos,
                         const std::shared_ptr<db::Pool>& registry);

}  // namespace zarn::daemon
