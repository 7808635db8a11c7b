#include "indexer/derived_refresh.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/derived_passes.hpp"
#include "indexer/trailing_refresh.hpp"
#include "platform/system.hpp"

namespace zarn::indexer::incremental {
namespace {

Duration since(time::Instant earlier, time::Instant now) {
  return std::max(Duration::zero(), std::chrono::duration_cast<Duration>(now - earlier));
}

}  // namespace

Duration derived_refresh_min_interval(const std::optional<std::string>& setting, Duration last_duration) {
  if (setting) {
    if (auto millis = text::parse_unsigned_decimal(*setting);
        millis && *millis <= static_cast<uint64_t>(INT64_MAX) / 1'000'000) {
      return std::chrono::milliseconds(*millis);
    }
  }
  return std::max(kMinRefreshInterval, last_duration * kRefreshIntervalFactor);
}

Duration derived_refresh_min_interval(Duration last_duration) {
  return derived_refresh_min_interval(platform::get_env(std::string(kRefreshIntervalVariable)),
                                      last_duration);
}

DerivedRefreshRegistry::~DerivedRefreshRegistry() {
  std::map<fs::path, std::jthread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& [root, thread] : threads) thread.request_stop();
  // Each joins as it goes, once the stop reached it.
}

DerivedRefreshState* DerivedRefreshRegistry::find_refresh_state(const fs::path& root) {
  auto it = states_.find(root);
  return it == states_.end() ? nullptr : &it->second;
}

RefreshDecision DerivedRefreshRegistry::request(const fs::path& root, bool run_inline, time::Instant now) {
  std::lock_guard lock(mutex_);
  DerivedRefreshState& state = states_[root];
  const Duration interval = derived_refresh_min_interval(state.last_duration);
  const bool due = !state.last_started || since(*state.last_started, now) >= interval;
  if (due && run_inline) {
    state.last_started = now;
    state.pending = false;
    return {RefreshDecision::Kind::run_now};
  }
  state.pending = true;
  if (state.scheduled) return {RefreshDecision::Kind::skip};
  state.scheduled = true;
  const Duration delay =
      due ? kFirstTrailingDelay : std::max(Duration::zero(), interval - since(*state.last_started, now));
  return {RefreshDecision::Kind::schedule, delay};
}

void DerivedRefreshRegistry::record_duration(const fs::path& root, Duration elapsed) {
  std::lock_guard lock(mutex_);
  if (DerivedRefreshState* state = find_refresh_state(root)) state->last_duration = elapsed;
}

bool DerivedRefreshRegistry::take_pending(const fs::path& root, time::Instant now) {
  std::lock_guard lock(mutex_);
  DerivedRefreshState* state = find_refresh_state(root);
  if (!state) return false;
  if (!state->pending) {
    state->scheduled = false;
    return false;
  }
  state->pending = false;
  state->last_started = now;
  return true;
}

std::optional<Duration> DerivedRefreshRegistry::finish_trailing_run(const fs::path& root, Duration elapsed) {
  std::lock_guard lock(mutex_);
  DerivedRefreshState* state = find_refresh_state(root);
  if (!state) return std::nullopt;
  state->last_duration = elapsed;
  if (state->pending) return derived_refresh_min_interval(elapsed);
  state->scheduled = false;
  return std::nullopt;
}

std::optional<DerivedRefreshState> DerivedRefreshRegistry::state(const fs::path& root) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(root);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void DerivedRefreshRegistry::adopt(const fs::path& root, std::jthread thread) {
  std::jthread finished;
  {
    std::lock_guard lock(mutex_);
    finished = std::exchange(threads_[root], std::move(thread));
  }
  // It cleared `scheduled` before a new thread could be asked for, so it is at its end: the join is short.
}

DerivedRefreshRegistry& derived_refresh_registry() {
  static DerivedRefreshRegistry registry;
  return registry;
}

void note_refresh_pending(const db::GraphDb& db, bool pending) {
  try {
    db::set_meta(db, kRefreshPendingKey, pending ? "1" : "0");
  } catch (const std::exception& e) {
    log::debug("zarn_core_lib::indexer::incremental", "Could not record the pending refresh: {}", e.what());
  }
}

bool refresh_pending(const db::GraphDb& db) {
  try {
    return db::get_meta(db, kRefreshPendingKey) == "1";
  } catch (const std::exception&) {
    return false;
  }
}

void refresh_derived_data(DerivedRefreshRegistry& registry, const RefreshTarget& target, bool run_inline) {
  const RefreshDecision decision = registry.request(target.root, run_inline, time::SteadyClock::now());
  switch (decision.kind) {
    case RefreshDecision::Kind::skip:
      return;
    case RefreshDecision::Kind::schedule:
      // Recorded in the index, so that a process that ends before the refresh runs leaves it to the next.
      note_refresh_pending(*target.db, true);
      registry.adopt(target.root,
                     std::jthread(run_trailing_refresh, std::ref(registry), target, decision.delay));
      return;
    case RefreshDecision::Kind::run_now: {
      const time::Instant started = time::SteadyClock::now();
      run_derived_passes(*target.db, target.root);
      registry.record_duration(target.root, since(started, time::SteadyClock::now()));
      return;
    }
  }
}

}  // namespace zarn::indexer::incremental
