#pragma once
// The in-memory record of each agent session's recent requests, by kind, for the status report. At most 64
// sessions are kept, and one idle for four hours is forgotten. Any thread; one mutex, held only to update or
// copy.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zarn::socket_server {

struct SessionActivity {
  std::chrono::steady_clock::time_point last_seen;
  uint32_t pipeline_calls = 0;
  uint32_t skeleton_calls = 0;
  uint32_t other_calls = 0;
};

inline constexpr size_t kMaxActiveSessions = 64;
inline constexpr std::chrono::seconds kSessionIdleLimit{14'400};

void note_session_activity(std::string_view session_id, std::string_view tool,
                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The sessions seen within the idle limit, after pruning the rest.
std::map<std::string, SessionActivity> session_activity(
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Forgets every session (for tests).
void clear_session_activity();

}  // namespace zarn::socket_server
