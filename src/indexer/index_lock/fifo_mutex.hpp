#pragma once
// The in-process half of the index lock: a mutex whose waiters are served in the order they came, and
// whose wait may end at a deadline or when a stop is requested. Any thread; shared through `shared_ptr`.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "base/time.hpp"
#include "indexer/index_lock.hpp"

namespace zarn::indexer::index_lock {

class InProcessMutex {
public:
  // False when `deadline` passed or `stop` was requested first; the place in the queue is then given up.
  bool lock_until(std::optional<time::Instant> deadline, std::stop_token stop = {}) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = next_ticket_++;
    queue_.push_back(ticket);
    auto my_turn = [&] { return !held_ && queue_.front() == ticket; };
    const bool turn =
        deadline ? changed_.wait_until(lock, stop, *deadline, my_turn) : changed_.wait(lock, stop, my_turn);
    if (!turn) {
      std::erase(queue_, ticket);
      changed_.notify_all();  // the next in line may be free to go now
      return false;
    }
    queue_.pop_front();
    held_ = true;
    return true;
  }

  void unlock() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<uint64_t> queue_;
  uint64_t next_ticket_ = 0;
  bool held_ = false;
};

}  // namespace zarn::indexer::index_lock
