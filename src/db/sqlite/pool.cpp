#include "db/sqlite/pool.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::pool";

// The connections this thread holds, one a pool, innermost last.
thread_local std::vector<detail::Holding*> t_holdings;

detail::Holding* held_by_this_thread(const Pool* pool) {
  for (detail::Holding* holding : t_holdings) {
    if (holding->pool == pool) return holding;
  }
  return nullptr;
}

}  // namespace

Lease::Lease(Pool& pool, std::unique_ptr<Connection> connection)
    : pool_(&pool), owned_(std::move(connection)), own_{&pool, owned_.get()}, holding_(&own_) {
  t_holdings.push_back(&own_);
}

Lease::~Lease() {
  if (!pool_) return;
  std::erase(t_holdings, &own_);
  if (owned_->in_transaction()) {
    // Left open by SQL of a caller's own; never hand a transaction to the next user.
    try {
      owned_->execute("ROLLBACK");
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "could not roll back a transaction left open: {}", e.what());
    }
  }
  pool_->give_back(std::move(owned_));
}

Pool::Pool(PoolOptions options) : options_(std::move(options)) {
  idle_.push_back({std::make_unique<Connection>(options_.connection), std::chrono::steady_clock::now()});
  open_ = 1;
}

Pool::~Pool() {
  close();
}

Lease Pool::acquire() {
  if (detail::Holding* holding = held_by_this_thread(this)) return Lease(holding);
  return Lease(*this, take());
}

void Pool::after_commit(std::function<void()> action) {
  detail::Holding* holding = held_by_this_thread(this);
  if (holding && holding->transaction_depth > 0) {
    holding->after_commit.push_back(std::move(action));
  } else {
    action();
  }
}

bool Pool::expired(const Connection& connection, std::chrono::steady_clock::time_point now) const {
  return now - connection.opened_at() >= options_.max_lifetime;
}

void Pool::prune(std::chrono::steady_clock::time_point now, std::vector<std::unique_ptr<Connection>>& out) {
  auto stale = [&](const Idle& idle) {
    return now - idle.since >= options_.idle_timeout || expired(*idle.connection, now);
  };
  for (Idle& idle : idle_) {
    if (stale(idle)) out.push_back(std::move(idle.connection));
  }
  std::erase_if(idle_, [](const Idle& idle) { return !idle.connection; });
  open_ -= out.size();
}

std::unique_ptr<Connection> Pool::take() {
  std::vector<std::unique_ptr<Connection>> to_close;  // closed after the lock is released
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  const uint64_t ticket = next_ticket_++;
  waiters_.push_back(ticket);
  auto leave_queue = [&] {
    std::erase(waiters_, ticket);
    changed_.notify_all();
  };
  while (true) {
    if (closed_) {
      leave_queue();
      throw Error::format("the connection pool of {} is closed", options_.connection.path.string());
    }
    if (waiters_.front() == ticket) {
      prune(std::chrono::steady_clock::now(), to_close);
      if (!idle_.empty()) {
        auto connection = std::move(idle_.back().connection);
        idle_.pop_back();
        leave_queue();
        return connection;
      }
      if (open_ < options_.max_connections) {
        ++open_;
        leave_queue();
        lock.unlock();
        try {
          return std::make_unique<Connection>(options_.connection);
        } catch (...) {
          lock.lock();
          --open_;
          changed_.notify_all();
          throw;
        }
      }
    }
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      leave_queue();
      throw Error::format("timed out after {} ms waiting for a connection to {}",
                          options_.acquire_timeout.count(), options_.connection.path.string());
    }
  }
}

void Pool::give_back(std::unique_ptr<Connection> connection) noexcept {
  std::vector<std::unique_ptr<Connection>> to_close;
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (closed_ || expired(*connection, now)) {
    to_close.push_back(std::move(connection));
    --open_;
  } else {
    idle_.push_back({std::move(connection), now});
  }
  prune(now, to_close);
  changed_.notify_all();
}

void Pool::close() {
  if (held_by_this_thread(this))
    fatal("an index pool was closed by a thread that still holds one of its connections");
  std::vector<std::unique_ptr<Connection>> to_close;
  std::unique_lock lock(mutex_);
  closed_ = true;
  for (Idle& idle : idle_) to_close.push_back(std::move(idle.connection));
  open_ -= idle_.size();
  idle_.clear();
  changed_.notify_all();
  changed_.wait(lock, [&] { return open_ == 0; });
}

bool Pool::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace zarn::db
