#pragma once
// The one bounded channel between threads. Producers block while it is full (or fail at once with
// `try_push`), consumers block while it is empty; either wait ends on a stop request, a timeout, or `close`.
// After `close`, pushes fail and pops drain what is left. Any thread may call any member.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace zarn {

template <typename T>
class BoundedQueue {
public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits for room. False, and `value` untouched, when closed, stopped or timed out first.
  bool push(T&& value, std::stop_token stop = {}, std::optional<std::chrono::milliseconds> timeout = {}) {
    std::unique_lock lock(mutex_);
    if (!wait(not_full_, lock, stop, timeout, [&] { return closed_ || items_.size() < capacity_; }) ||
        closed_) {
      return false;
    }
    items_.push_back(std::move(value));
    lock.unlock();
    not_empty_.notify_one();
    return true;
  }

  // False, and `value` untouched, when full or closed.
  bool try_push(T&& value) {
    std::unique_lock lock(mutex_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(value));
    lock.unlock();
    not_empty_.notify_one();
    return true;
  }

  // Waits for an item. None when stopped or timed out first, or closed and drained.
  std::optional<T> pop(std::stop_token stop = {}, std::optional<std::chrono::milliseconds> timeout = {}) {
    std::unique_lock lock(mutex_);
    if (!wait(not_empty_, lock, stop, timeout, [&] { return closed_ || !items_.empty(); }) ||
        items_.empty()) {
      return std::nullopt;
    }
    return take(lock);
  }

  std::optional<T> try_pop() {
    std::unique_lock lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return take(lock);
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

private:
  template <typename Ready>
  bool wait(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, std::stop_token& stop,
            const std::optional<std::chrono::milliseconds>& timeout, Ready ready) {
    if (timeout) return cv.wait_until(lock, stop, std::chrono::steady_clock::now() + *timeout, ready);
    return cv.wait(lock, stop, ready);
  }

  T take(std::unique_lock<std::mutex>& lock) {
    T value = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    not_full_.notify_one();
    return value;
  }

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable_any not_full_;
  std::condition_variable_any not_empty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace zarn
