#pragma once
// The counting semaphore that bounds how many model generations run at once. Waiters are served first
// come, first served, so a job that has waited longest runs next; a wait may have a time limit. Any thread
// may acquire; a permit goes back when its `Permit` is destroyed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zarn::prose_compress::llm::worker {

class Permits;

class Permit {
public:
  Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
  Permit& operator=(Permit&&) = delete;
  ~Permit();

private:
  friend class Permits;
  explicit Permit(Permits* owner) : owner_(owner) {}
  Permits* owner_;
};

class Permits {
public:
  // At least one permit: zero counts as one.
  explicit Permits(uint32_t count) : available_(count > 0 ? count : 1) {}
  Permits(const Permits&) = delete;
  Permits& operator=(const Permits&) = delete;

  // A permit once one is free and every earlier waiter has been served; none when `limit` elapses first
  // (no limit: waits as long as it takes).
  std::optional<Permit> acquire(std::optional<std::chrono::steady_clock::duration> limit);

private:
  friend class Permit;
  void release();

  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t available_;
  std::deque<uint64_t> waiters_;  // tickets in arrival order
  uint64_t next_ticket_ = 0;
};

// The shared semaphore of one worker, kept alive by every job that may wait on it.
using SharedPermits = std::shared_ptr<Permits>;

}  // namespace zarn::prose_compress::llm::worker
