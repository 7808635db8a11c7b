#include "llm/worker/permits.hpp"

#include <algorithm>

namespace zarn::prose_compress::llm::worker {

Permit::~Permit() {
  if (owner_ != nullptr) owner_->release();
}

std::optional<Permit> Permits::acquire(std::optional<std::chrono::steady_clock::duration> limit) {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  waiters_.push_back(ticket);
  const auto turn = [&] { return available_ > 0 && waiters_.front() == ticket; };
  const bool granted = limit ? changed_.wait_for(lock, *limit, turn) : (changed_.wait(lock, turn), true);
  if (!granted) {
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), ticket));
    lock.unlock();
    changed_.notify_all();  // the next waiter may be at the front now
    return std::nullopt;
  }
  waiters_.pop_front();
  --available_;
  lock.unlock();
  changed_.notify_all();
  return Permit(this);
}

void Permits::release() {
  {
    std::lock_guard lock(mutex_);
    ++available_;
  }
  changed_.notify_all();
}

}  // namespace zarn::prose_compress::llm::worker
