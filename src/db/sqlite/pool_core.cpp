// How the pool hands out, ages, counts and closes its connections.

#include "db/sqlite/pool_core.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"

namespace zarn::db::detail {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::pool";

}  // namespace

void PoolCore::check_count() const {
#ifndef NDEBUG
  if (open != idle.size() + leased)
    fatal(fmt::format("the pool of {} counts {} connections, but {} are idle and {} leased",
                      options.connection.path.string(), open, idle.size(), leased));
#endif
}

void PoolCore::prune(time::Instant now, Closing& closing) {
  auto stale = [&](const Idle& entry) {
    return now - entry.since >= options.idle_timeout || expired(entry.pooled, now);
  };
  for (Idle& entry : idle) {
    if (stale(entry)) closing.push_back(std::move(entry.pooled.connection));
  }
  const size_t before = idle.size();
  std::erase_if(idle, [](const Idle& entry) { return !entry.pooled.connection; });
  open -= before - idle.size();
}

Pooled PoolCore::take() {
  Closing closing;  // closed after the lock is released
  std::unique_lock lock(mutex);
  const time::Instant deadline = time::SteadyClock::now() + options.acquire_timeout;
  const uint64_t ticket = next_ticket++;
  waiters.push_back(ticket);
  auto leave_queue = [&] {
    std::erase(waiters, ticket);
    changed.notify_all();
  };
  while (true) {
    if (closed) {
      leave_queue();
      throw Error::format("the connection pool of {} is closed", options.connection.path.string());
    }
    if (waiters.front() == ticket) {
      prune(options.clock(), closing);
      if (!idle.empty()) {
        Pooled pooled = std::move(idle.back().pooled);
        idle.pop_back();
        ++leased;
        check_count();
        leave_queue();
        return pooled;
      }
      if (open < options.max_connections) {
        ++open;
        ++leased;
        check_count();
        leave_queue();
        lock.unlock();
        try {
          auto connection = std::make_unique<Connection>(options.connection);
          return {std::move(connection), options.clock()};
        } catch (...) {
          lock.lock();
          --open;
          --leased;
          check_count();
          changed.notify_all();
          throw;
        }
      }
    }
    if (changed.wait_until(lock, deadline) == std::cv_status::timeout &&
        time::SteadyClock::now() >= deadline) {
      leave_queue();
      throw Error::format("timed out after {} ms waiting for a connection to {}",
                          options.acquire_timeout.count(), options.connection.path.string());
    }
  }
}

void PoolCore::give_back(Pooled pooled) noexcept {
  Closing closing;
  std::lock_guard lock(mutex);
  const time::Instant now = options.clock();
  --leased;
  if (closed || expired(pooled, now)) {
    closing.push_back(std::move(pooled.connection));
    --open;
  } else {
    idle.push_back({std::move(pooled), now});
  }
  prune(now, closing);
  check_count();
  changed.notify_all();
}

bool PoolCore::close() {
  std::unique_lock lock(mutex);
  closed = true;
  Closing closing;
  for (Idle& entry : idle) closing.push_back(std::move(entry.pooled.connection));
  open -= idle.size();
  idle.clear();
  check_count();
  changed.notify_all();
  lock.unlock();
  closing.clear();
  lock.lock();
  if (changed.wait_for(lock, options.close_timeout, [&] { return open == 0; })) return true;
  log::warn(kLogTarget,
            "closing the pool of {}: {} leased connection(s) not given back within {} ms; each closes "
            "when its holder gives it back",
            options.connection.path.string(), open, options.close_timeout.count());
  return false;
}

}  // namespace zarn::db::detail
