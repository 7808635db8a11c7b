#pragma once
// The state of a `Pool`, shared by the pool and the leases it handed out. Private to the pool's own files.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "db/sqlite/pool.hpp"

namespace zarn::db {
namespace detail {

// The pool's state, shared with its leases. Counting: `open` is every connection that exists, which is
// `idle.size()` plus `leased`, the connections handed out or being opened. Each connection leaves the count
// once, where it is taken out of `idle` or comes back from a lease to be closed.
struct PoolCore {
  explicit PoolCore(PoolOptions options) : options(std::move(options)) {}

  // Taken out of `idle` to be closed after the lock is released.
  using Closing = std::vector<std::unique_ptr<Connection>>;
  struct Idle {
    Pooled pooled;
    time::Instant since;
  };

  Pooled take();
  void give_back(Pooled pooled) noexcept;
  bool close();
  bool expired(const Pooled& pooled, time::Instant now) const {
    return now - pooled.opened >= options.max_lifetime;
  }
  // Moves the idle connections past their idle time or lifetime into `closing`.
  void prune(time::Instant now, Closing& closing);
  // In debug builds, ends the process when the count and the connections disagree. Under `mutex`.
  void check_count() const;

  const PoolOptions options;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<Idle> idle;
  size_t open = 0;
  size_t leased = 0;
  std::deque<uint64_t> waiters;
  uint64_t next_ticket = 0;
  bool closed = false;
};

}  // namespace detail

}  // namespace zarn::db
