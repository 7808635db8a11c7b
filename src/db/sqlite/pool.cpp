#include "db/sqlite/pool.hpp"

#include <algorithm>
#include <mutex>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/sqlite/pool_core.hpp"

namespace zarn::db {
namespace {

using detail::PoolCore;
using detail::Pooled;

constexpr std::string_view kLogTarget = "zarn_core_lib::db::pool";

// The connections this thread holds, one a pool, innermost last.
thread_local std::vector<detail::Holding*> t_holdings;

detail::Holding* held_by_this_thread(const PoolCore* pool) {
  for (detail::Holding* holding : t_holdings) {
    if (holding->pool == pool) return holding;
  }
  return nullptr;
}

}  // namespace

Lease::Lease(std::shared_ptr<PoolCore> core, Pooled pooled)
    : core_(std::move(core)),
      owned_(std::move(pooled)),
      own_{core_.get(), owned_.connection.get()},
      holding_(&own_) {
  t_holdings.push_back(&own_);
}

Lease::~Lease() {
  if (!core_) return;
  std::erase(t_holdings, &own_);
  if (owned_.connection->in_transaction()) {
    // Left open by SQL of a caller's own; never hand a transaction to the next user.
    try {
      owned_.connection->execute("ROLLBACK");
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "could not roll back a transaction left open: {}", e.what());
    }
  }
  core_->give_back(std::move(owned_));
}

Pool::Pool(PoolOptions options) : core_(std::make_shared<PoolCore>(std::move(options))) {
  const time::Instant opened = core_->options.clock();
  core_->idle.push_back({{std::make_unique<Connection>(core_->options.connection), opened}, opened});
  core_->open = 1;
}

Pool::~Pool() {
  close();
}

Lease Pool::acquire() {
  if (detail::Holding* holding = held_by_this_thread(core_.get())) return Lease(holding);
  return Lease(core_, core_->take());
}

void Pool::after_commit(std::function<void()> action) {
  detail::Holding* holding = held_by_this_thread(core_.get());
  if (holding && holding->transaction_depth > 0) {
    holding->after_commit.push_back(std::move(action));
  } else {
    action();
  }
}

bool Pool::close() {
  if (held_by_this_thread(core_.get()))
    fatal("an index pool was closed by a thread that still holds one of its connections");
  return core_->close();
}

void Pool::release_idle() {
  detail::PoolCore::Closing closing;  // closed after the lock is released
  std::lock_guard lock(core_->mutex);
  core_->prune(core_->options.clock(), closing);
  // An idle connection belongs to no thread, so the pool's lock is enough to use it.
  for (detail::PoolCore::Idle& entry : core_->idle) entry.pooled.connection->release_memory();
  core_->check_count();
  core_->changed.notify_all();
}

bool Pool::closed() const {
  std::lock_guard lock(core_->mutex);
  return core_->closed;
}

size_t Pool::open_connections() const {
  std::lock_guard lock(core_->mutex);
  return core_->open;
}

const PoolOptions& Pool::options() const {
  return core_->options;
}

}  // namespace zarn::db
