#pragma once
// The daemon's upkeep of agent memory in the primary repository's index: retention, change correlation,
// anti-pattern detection and project rules. Each is a pass over the database at a given time, run by one
// thread of its own on the schedule of `kMemoryTasks`: the first pass after `first_delay`, then one every
// `period`, ticks that fell due during a long pass once. A pass logs its own failure and never throws, so
// that no failure ends the daemon. Passes of one task never overlap; different tasks may run at once.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace zarn::db {
class GraphDb;
}

namespace zarn::daemon {

// Compresses the sessions idle for two hours and deletes what expired after 90 days.
void memory_retention_pass(const db::GraphDb& primary, int64_t now);
// Turns the oldest recorded file changes into observations.
void correlation_pass(const db::GraphDb& primary, int64_t now);
// Records the dead ends and file thrashing of the most recently active session; nothing without one.
void anti_pattern_pass(const db::GraphDb& primary, int64_t now);
// Creates candidate project rules, then reviews the candidates and the active rules.
void pattern_detection_pass(const db::GraphDb& primary, int64_t now);

struct MemoryTask {
  std::string_view name;  // also the thread's name, within the 15 bytes a thread name holds
  std::chrono::seconds first_delay;
  std::chrono::seconds period;
  void (*pass)(const db::GraphDb& primary, int64_t now);  // `now` in Unix seconds
};

inline constexpr std::array<MemoryTask, 4> kMemoryTasks{{
    {"mem-retention", std::chrono::seconds{60}, std::chrono::seconds{300}, memory_retention_pass},
    {"mem-correlate", std::chrono::seconds{15}, std::chrono::seconds{10}, correlation_pass},
    {"mem-antipattern", std::chrono::seconds{30}, std::chrono::seconds{60}, anti_pattern_pass},
    {"mem-rules", std::chrono::seconds{120}, std::chrono::seconds{300}, pattern_detection_pass},
}};

}  // namespace zarn::daemon
