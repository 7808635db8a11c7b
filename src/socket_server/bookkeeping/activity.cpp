#include "socket_server/bookkeeping/activity.hpp"

#include <algorithm>
#include <mutex>

namespace zarn::socket_server {
namespace {

struct ActivityTable {
  std::mutex mutex;
  std::map<std::string, SessionActivity, std::less<>> sessions;
};

ActivityTable& table() {
  static ActivityTable instance;
  return instance;
}

void prune(std::map<std::string, SessionActivity, std::less<>>& sessions,
           std::chrono::steady_clock::time_point now) {
  std::erase_if(sessions,
                [&](const auto& entry) { return now - entry.second.last_seen >= kSessionIdleLimit; });
}

}  // namespace

void note_session_activity(std::string_view session_id, std::string_view tool,
                           std::chrono::steady_clock::time_point now) {
  ActivityTable& activity = table();
  std::lock_guard lock(activity.mutex);
  auto& sessions = activity.sessions;
  prune(sessions, now);
  auto it = sessions.find(session_id);
  if (it == sessions.end()) {
    if (sessions.size() >= kMaxActiveSessions) {
      sessions.erase(std::min_element(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        return a.second.last_seen < b.second.last_seen;
      }));
    }
    it = sessions.emplace(std::string(session_id), SessionActivity{}).first;
  }
  SessionActivity& entry = it->second;
  entry.last_seen = now;
  if (tool == "run_pipeline" || tool == "get_context_capsule") {
    ++entry.pipeline_calls;
  } else if (tool == "get_skeleton") {
    ++entry.skeleton_calls;
  } else {
    ++entry.other_calls;
  }
}

std::map<std::string, SessionActivity> session_activity(std::chrono::steady_clock::time_point now) {
  ActivityTable& activity = table();
  std::lock_guard lock(activity.mutex);
  prune(activity.sessions, now);
  return {activity.sessions.begin(), activity.sessions.end()};
}

void clear_session_activity() {
  ActivityTable& activity = table();
  std::lock_guard lock(activity.mutex);
  activity.sessions.clear();
}

}  // namespace zarn::socket_server
