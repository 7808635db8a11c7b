#pragma once
// The connections of one index file, shared by every thread that uses its handle. A thread holds at most
// one connection of a pool: asking again while it holds one (an operation called inside another, or inside
// a `Transaction`) hands out the same connection, so nested calls share the caller's transaction and never
// wait for a second connection. Any thread may call; waiters are served in arrival order.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "db/sqlite/connection.hpp"

namespace zarn::db {

struct PoolOptions {
  ConnectionOptions connection;
  size_t max_connections = 4;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{60'000};
  std::chrono::milliseconds max_lifetime{1'800'000};
};

class Pool;

namespace detail {
// What the thread that holds a connection knows about it.
struct Holding {
  const Pool* pool;
  Connection* connection;
  int transaction_depth = 0;
  std::vector<std::function<void()>> after_commit;
};
}  // namespace detail

// A connection for the calling thread, given back to the pool when the outermost lease goes. Not movable:
// it stays on the thread and in the scope that took it.
class Lease {
public:
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease();

  Connection& operator*() const { return *holding_->connection; }
  Connection* operator->() const { return holding_->connection; }

private:
  friend class Pool;
  friend class Transaction;
  Lease(Pool& pool, std::unique_ptr<Connection> connection);
  explicit Lease(detail::Holding* joined) : holding_(joined) {}

  Pool* pool_ = nullptr;  // set when this lease owns the connection
  std::unique_ptr<Connection> owned_;
  detail::Holding own_{};
  detail::Holding* holding_;
};

class Pool {
public:
  // Opens the first connection at once, to prove that the file can be used. Throws `DbError`.
  explicit Pool(PoolOptions options);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The calling thread's connection: the one it holds already, an idle one, or a new one while fewer than
  // the maximum are open. Waits up to the acquire timeout, then throws `Error`; so does a closed pool.
  Lease acquire();
  // Runs `action` once the calling thread's outermost transaction on this pool has committed (dropped when
  // it rolls back), or at once when the thread has none open.
  void after_commit(std::function<void()> action);
  // Refuses new leases, waits for the leased connections to come back and closes every connection. A
  // thread that holds a connection of this pool must not call it.
  void close();
  bool closed() const;
  const PoolOptions& options() const { return options_; }

private:
  friend class Lease;
  struct Idle {
    std::unique_ptr<Connection> connection;
    std::chrono::steady_clock::time_point since;
  };

  std::unique_ptr<Connection> take();
  void give_back(std::unique_ptr<Connection> connection) noexcept;
  bool expired(const Connection& connection, std::chrono::steady_clock::time_point now) const;
  // Moves the idle connections past their idle time or lifetime into `out`, to be closed unlocked.
  void prune(std::chrono::steady_clock::time_point now, std::vector<std::unique_ptr<Connection>>& out);

  PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Idle> idle_;
  size_t open_ = 0;
  std::deque<uint64_t> waiters_;
  uint64_t next_ticket_ = 0;
  bool closed_ = false;
};

}  // namespace zarn::db
