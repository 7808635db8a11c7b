#pragma once
// The connections of one index file, shared by every thread that uses its handle. A thread holds at most
// one connection of a pool: asking again while it holds one (an operation called inside another, or inside
// a `Transaction`) hands out the same connection, so nested calls share the caller's transaction and never
// wait for a second connection. Any thread may call; waiters are served in arrival order.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/time.hpp"
#include "db/sqlite/connection.hpp"

namespace zarn::db {

struct PoolOptions {
  ConnectionOptions connection;
  size_t max_connections = 4;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{60'000};
  std::chrono::milliseconds max_lifetime{1'800'000};
  // How long `close` waits for the leased connections to come back.
  std::chrono::milliseconds close_timeout{10'000};
  // The clock of idle times and lifetimes, so that tests can age connections without waiting. The waits
  // for a connection, and the wait of `close`, always take real time.
  std::function<time::Instant()> clock = time::SteadyClock::now;
};

namespace detail {
struct PoolCore;

// What the thread that holds a connection knows about it.
struct Holding {
  const PoolCore* pool;
  Connection* connection;
  int transaction_depth = 0;
  std::vector<std::function<void()>> after_commit;
};

// A connection outside the pool's idle list, with the instant it was opened.
struct Pooled {
  std::unique_ptr<Connection> connection;
  time::Instant opened;
};
}  // namespace detail

// A connection for the calling thread, given back to the pool when the outermost lease goes. Not movable:
// it stays on the thread and in the scope that took it. It keeps the pool's state alive, so a lease that
// outlives its `Pool` (whose close gave up waiting for it) still closes its connection when it goes.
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
  Lease(std::shared_ptr<detail::PoolCore> core, detail::Pooled pooled);
  explicit Lease(detail::Holding* joined) : holding_(joined) {}

  std::shared_ptr<detail::PoolCore> core_;  // set when this lease owns the connection
  detail::Pooled owned_;
  detail::Holding own_{};
  detail::Holding* holding_;
};

class Pool {
public:
  // Opens the first connection at once, to prove that the file can be used. Throws `DbError`.
  explicit Pool(PoolOptions options);
  ~Pool();  // closes
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The calling thread's connection: the one it holds already, an idle one, or a new one while fewer than
  // the maximum are open. Waits up to the acquire timeout, then throws `Error`; so does a closed pool.
  Lease acquire();
  // Runs `action` once the calling thread's outermost transaction on this pool has committed (dropped when
  // it rolls back), or at once when the thread has none open.
  void after_commit(std::function<void()> action);
  // Refuses new leases, closes the idle connections and waits up to the close timeout for the leased ones
  // to come back, which are then closed as they return. True when every connection is closed; otherwise
  // the wait is logged with what it still waits for. A thread that holds a connection of this pool must
  // not call it. Later calls wait again.
  bool close();
  bool closed() const;
  // The connections that exist: idle, leased, or being opened.
  size_t open_connections() const;
  const PoolOptions& options() const;
  // Closes the idle connections past their idle time or lifetime, by the pool's clock, and has the others
  // give back their page cache; leased ones are left alone. A pool nobody asks keeps its idle connections
  // until this runs.
  void release_idle();

private:
  std::shared_ptr<detail::PoolCore> core_;
};

}  // namespace zarn::db
