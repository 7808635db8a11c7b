#include "db/graph_db/stats.hpp"

#include <fmt/core.h>

#include <limits>

namespace zarn::db {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr std::string_view kNotManual = "(agent IS NULL OR agent != 'manual-cli')";

}  // namespace

void log_activity(const GraphDb& db, std::string_view kind, const std::optional<std::string>& session_id,
                  const std::optional<std::string>& agent) {
  db.connection()
      ->prepare("INSERT INTO activity_log (kind, session_id, agent, created_at) VALUES (?, ?, ?, ?)")
      .bind_all(kind, session_id, agent, unix_now())
      .run();
}

int64_t window_start(int64_t now, int64_t days) {
  int64_t span = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(days, kSecondsPerDay, &span) || __builtin_sub_overflow(now, span, &start)) {
    return days > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return start;
}

ActivityCounts count_activity_by_kind(const GraphDb& db, int64_t days, int64_t now) {
  auto lease = db.connection();
  auto statement =
      lease
          ->prepare(std::string("SELECT kind, COUNT(*) FROM activity_log WHERE created_at > ? AND ")
                        .append(kNotManual)
                        .append(" GROUP BY kind"))
          .bind_all(window_start(now, days));
  ActivityCounts counts;
  int64_t late = 0;
  while (statement.step()) {
    const std::string_view kind = statement.text_view(0);
    const int64_t n = statement.integer(1);
    if (kind == "seed" || kind == "hint")
      counts.hints_served += n;
    else if (kind == "late")
      late += n;
    else if (kind == "holdback")
      counts.held_out += n;
    else if (kind == "silence")
      counts.silences = n;
  }
  counts.prompts_analyzed = late + counts.held_out + counts.hints_served + counts.silences;
  return counts;
}

int64_t count_late_hints_since(const GraphDb& db, int64_t days, int64_t now) {
  return db.connection()
      ->prepare(std::string("SELECT COUNT(*) FROM activity_log WHERE created_at > ? AND kind = 'late' AND ")
                    .append(kNotManual))
      .bind_all(window_start(now, days))
      .scalar_integer()
      .value_or(0);
}

CapsuleStats count_capsules_since(const GraphDb& db, int64_t now) {
  auto lease = db.connection();
  auto statement =
      lease->prepare("SELECT COUNT(*) AS capsule_count FROM capsule_feedback WHERE created_at > ?")
          .bind_all(now - kSecondsPerDay);
  CapsuleStats stats;
  if (statement.step()) stats.capsule_count = statement.integer(statement.column_index("capsule_count"));
  return stats;
}

IndexStats get_stats(const GraphDb& db) {
  IndexStats stats;
  {
    auto lease = db.connection();
    auto value = [&](std::string_view sql) { return lease->prepare(sql).scalar_integer().value_or(0); };
    stats.file_count = value("SELECT COUNT(*) FROM file_cache");
    stats.node_count = value("SELECT COUNT(*) FROM nodes");
    stats.edge_count = value("SELECT COUNT(*) FROM edges");
    stats.folder_import_count = value("SELECT COUNT(*) FROM folder_imports");
    stats.exported_count = value("SELECT COUNT(*) FROM nodes WHERE is_exported = 1");
    stats.stale_count = value("SELECT COUNT(DISTINCT node_id) FROM stale_refs");
    stats.last_indexed_at = value("SELECT COALESCE(MAX(last_indexed_at), 0) FROM file_cache");
  }
  db.store_stats(stats);
  return stats;
}

std::string counts_text(const IndexStats& stats) {
  return fmt::format("{} files, {} nodes, {} edges, {} folder imports", stats.file_count, stats.node_count,
                     stats.edge_count, stats.folder_import_count);
}

IndexStats read_stats(const GraphDb& db) {
  if (auto cached = db.cached_stats(kStatsFreshness)) return *cached;
  return get_stats(db);
}

}  // namespace zarn::db
