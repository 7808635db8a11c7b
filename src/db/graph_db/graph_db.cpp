#include "db/graph_db/graph_db.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace zarn::db {

struct GraphDb::State {
  fs::path path;
  bool read_only;
  std::unique_ptr<Pool> pool;
  std::atomic<bool> query_stemming{true};
  // Guards only the cached statistics; never held while a statement runs.
  mutable std::shared_mutex stats_lock;
  std::optional<std::pair<std::chrono::steady_clock::time_point, IndexStats>> stats;
};

GraphDb::GraphDb(std::unique_ptr<State> state) : state_(std::move(state)) {}
GraphDb GraphDb::wrap(const fs::path& path, bool read_only, std::unique_ptr<Pool> pool) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->read_only = read_only;
  state->pool = std::move(pool);
  return GraphDb(std::move(state));
}

GraphDb::GraphDb(GraphDb&&) noexcept = default;
GraphDb& GraphDb::operator=(GraphDb&&) noexcept = default;
GraphDb::~GraphDb() = default;

Pool& GraphDb::pool() const {
  return *state_->pool;
}
const fs::path& GraphDb::path() const {
  return state_->path;
}
bool GraphDb::read_only() const {
  return state_->read_only;
}
bool GraphDb::query_stemming() const {
  return state_->query_stemming.load();
}
void GraphDb::set_query_stemming(bool on) {
  state_->query_stemming.store(on);
}

void GraphDb::clear_stats_cache() const {
  State* state = state_.get();
  state->pool->after_commit([state] {
    std::unique_lock lock(state->stats_lock);
    state->stats.reset();
  });
}

std::optional<IndexStats> GraphDb::cached_stats(std::chrono::steady_clock::duration freshness) const {
  std::shared_lock lock(state_->stats_lock);
  if (!state_->stats) return std::nullopt;
  // A clock that reads earlier than the stored instant counts as fresh.
  if (std::chrono::steady_clock::now() - state_->stats->first >= freshness) return std::nullopt;
  return state_->stats->second;
}

void GraphDb::store_stats(const IndexStats& stats) const {
  std::unique_lock lock(state_->stats_lock);
  state_->stats.emplace(std::chrono::steady_clock::now(), stats);
}

void GraphDb::close() {
  state_->pool->close();
}

}  // namespace zarn::db
