#include "socket_server/bookkeeping/record.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/bounded_queue.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "memory/capture_targets.hpp"
#include "memory/term_maps.hpp"
#include "memory/tool_log.hpp"
#include "socket_server/bookkeeping/traces.hpp"
#include "socket_server/repos.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";
constexpr size_t kBacklog = 1024;
constexpr size_t kLoggedContentBytes = 80;

// Skips a failing step without a word: the traces are best effort.
template <typename F>
void best_effort(F&& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

void log_call(const db::GraphDb& db, const CallRecord& record) {
  std::optional<std::string> target_file = memory::tool_call_target_file(record.tool, record.params);
  memory::ToolCallEntry entry{
      .session_id = *record.session_id,
      .agent_id = std::nullopt,
      .tool_name = record.tool,
      .target_fqn = memory::tool_call_target(record.tool, record.params),
      .target_file = target_file,
      .params_json = memory::summarize_params(record.params),
      .result_summary = record.result ? std::optional(result_summary(*record.result)) : std::nullopt,
      .duration_ms = record.duration_ms,
      .repo_alias = repo_alias_for_file(record.state, target_file),
  };
  memory::insert_tool_call(db, entry, record.now);
}

void save_savings(db::Connection& connection, const CallRecord& record) {
  std::optional<SavingsRow> row = measure_savings(record.tool, *record.result);
  if (!row) return;
  int64_t saved = std::max<int64_t>(row->budget - row->used, 0);
  double pct =
      std::max(static_cast<double>(row->budget - row->used) / static_cast<double>(row->budget) * 100, 0.0);
  connection
      .prepare(
          "INSERT INTO token_savings_log (tool_name, tokens_budget, tokens_used, tokens_saved, saving_pct, "
          "session_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind_all(record.tool, row->budget, row->used, saved, pct, record.session_id, record.now)
      .run();
}

void save_observation(db::Connection& connection, const CallRecord& record) {
  std::optional<Capture> capture = capture_call(record.tool, record.params, *record.result);
  if (!capture || capture->content.empty()) return;
  Json paths = capture->file_paths;
  connection
      .prepare(
          "INSERT INTO observations (session_id, type, content, embedding, file_paths, created_at) VALUES "
          "(?, "
          "'tool_call', ?, ?, ?, ?)")
      .bind_all(*record.session_id, capture->content, memory::text_embedding(capture->content),
                json::compact(paths), record.now)
      .run();
  int64_t id = connection.last_insert_rowid();
  for (const auto& [node_id, alias] : capture->node_links) {
    best_effort([&, &node_id = node_id, &alias = alias] {
      connection
          .prepare(
              "INSERT OR IGNORE INTO observation_node_links (observation_id, node_id, repo_alias) VALUES (?, "
              "?, "
              "?)")
          .bind_all(id, node_id, alias)
          .run();
    });
  }
  connection.prepare("UPDATE sessions SET observation_count = observation_count + 1 WHERE id = ?")
      .bind_all(*record.session_id)
      .run();
  log::debug(kLogTarget, "Captured observation for tool '{}': {}", record.tool,
             text::truncate_bytes(capture->content, kLoggedContentBytes));
}

class Writer {
public:
  Writer() : thread_([this](std::stop_token) { run(); }) {}
  ~Writer() { queue_.close(); }

  void push(CallRecord record) {
    {
      std::lock_guard lock(mutex_);
      ++pending_;
    }
    if (!queue_.try_push(std::move(record))) done();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return pending_ == 0; });
  }

private:
  void run() {
    while (std::optional<CallRecord> record = queue_.pop()) {
      best_effort([&] { write_call_traces(*record); });
      done();
    }
  }
  void done() {
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) idle_.notify_all();
  }

  BoundedQueue<CallRecord> queue_{kBacklog};
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t pending_ = 0;
  std::jthread thread_;  // last: joined first, while the queue still exists
};

Writer& writer() {
  static Writer instance;
  return instance;
}

}  // namespace

void write_call_traces(const CallRecord& record) {
  if (!record.state.memory_enabled || record.state.repos.empty()) return;
  const db::GraphDb& db = *record.state.repos.front().db;
  db::Transaction transaction(db.pool());
  if (record.session_id && record.tool != "index_status") best_effort([&] { log_call(db, record); });
  if (record.result) {
    best_effort([&] { save_savings(*transaction, record); });
    if (record.session_id) best_effort([&] { save_observation(*transaction, record); });
  }
  transaction.commit();
}

void record_call(CallRecord record) {
  writer().push(std::move(record));
}

void wait_for_call_traces() {
  writer().wait();
}

}  // namespace zarn::socket_server
