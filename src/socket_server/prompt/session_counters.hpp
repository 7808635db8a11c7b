#pragma once
// The prompt hint's per-session tallies: how many orientations a session was served on time, and how many
// in a row came late. They live as long as the process and are never stored. Each map keeps at most
// `kMaxSessions` keys and forgets the session touched longest ago when a new one arrives, so a long-running
// server's memory stays bounded however many sessions pass through it. Any thread: each operation takes
// the map's own mutex and releases it before returning.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarn::socket_server {

class SessionCounters {
public:
  static constexpr size_t kMaxSessions = 4096;

  explicit SessionCounters(size_t capacity = kMaxSessions) : capacity_(capacity) {}

  // 0 for a session without a count.
  uint32_t get(std::string_view key) const;
  // Adds 1 (saturating), creating the key at 0 first.
  void increment(const std::string& key);
  void erase(const std::string& key);
  size_t size() const;

private:
  struct Entry {
    uint32_t count = 0;
    std::list<std::string>::iterator recency;
  };
  size_t capacity_;
  mutable std::mutex mutex_;
  std::list<std::string> recency_;  // most recently touched first
  std::unordered_map<std::string, Entry> counts_;
};

// Orientations served on time, per session.
SessionCounters& orientations_served();
// Orientations in a row that came late, per session; an on-time one clears the key.
SessionCounters& late_orientations();

}  // namespace zarn::socket_server
