#include "socket_server/prompt/session_counters.hpp"

#include <limits>

namespace zarn::socket_server {

uint32_t SessionCounters::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(std::string(key));
  return it == counts_.end() ? 0 : it->second.count;
}

void SessionCounters::increment(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(key);
  if (it == counts_.end()) {
    if (counts_.size() >= capacity_ && !recency_.empty()) {
      counts_.erase(recency_.back());
      recency_.pop_back();
    }
    recency_.push_front(key);
    it = counts_.emplace(key, Entry{0, recency_.begin()}).first;
  } else {
    recency_.splice(recency_.begin(), recency_, it->second.recency);
  }
  if (it->second.count < std::numeric_limits<uint32_t>::max()) ++it->second.count;
}

void SessionCounters::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(key);
  if (it == counts_.end()) return;
  recency_.erase(it->second.recency);
  counts_.erase(it);
}

size_t SessionCounters::size() const {
  std::lock_guard lock(mutex_);
  return counts_.size();
}

SessionCounters& orientations_served() {
  static SessionCounters counters;
  return counters;
}

SessionCounters& late_orientations() {
  static SessionCounters counters;
  return counters;
}

}  // namespace zarn::socket_server
