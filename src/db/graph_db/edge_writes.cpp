#include <chrono>
#include <thread>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::graph_db";
constexpr size_t kChunkSize = 500;
constexpr int kAttempts = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(200);

void insert_chunk(const GraphDb& db, const Edge* first, const Edge* last) {
  Transaction tx(db.pool());
  auto insert = tx->prepare(
      "INSERT OR IGNORE INTO edges (source_id, target_id, type, call_site_line, confidence)\n"
      "SELECT ?, ?, ?, ?, ?\n"
      "WHERE EXISTS (SELECT 1 FROM nodes WHERE id = ?)\n"
      "AND EXISTS (SELECT 1 FROM nodes WHERE id = ?)");
  for (const Edge* e = first; e != last; ++e) {
    insert
        .bind_all(e->source_id, e->target_id, e->type, e->call_site_line, e->confidence, e->source_id,
                  e->target_id)
        .run();
  }
  tx.commit();
}

}  // namespace

void insert_edge(const GraphDb& db, const Edge& edge) {
  db.connection()
      ->prepare(
          "INSERT OR IGNORE INTO edges (source_id, target_id, type, call_site_line, confidence)\n"
          "VALUES (?, ?, ?, ?, ?)")
      .bind_all(edge.source_id, edge.target_id, edge.type, edge.call_site_line, edge.confidence)
      .run();
  db.clear_stats_cache();
}

void insert_edges(const GraphDb& db, const std::vector<Edge>& edges) {
  for (size_t start = 0; start < edges.size(); start += kChunkSize) {
    const Edge* first = edges.data() + start;
    const Edge* last = edges.data() + std::min(edges.size(), start + kChunkSize);
    for (int attempt = 1;; ++attempt) {
      try {
        insert_chunk(db, first, last);
        break;
      } catch (const Error&) {
        if (attempt == kAttempts) throw;
      }
      log::warn(kLogTarget, "insert_edges chunk failed (attempt {}/{}), retrying", attempt, kAttempts);
      std::this_thread::sleep_for(kRetryPause * attempt);
    }
    db.clear_stats_cache();
  }
}

std::vector<std::string> delete_file(const GraphDb& db, std::string_view file_path) {
  std::vector<std::string> ids;
  Transaction tx(db.pool());
  auto select = tx->prepare("SELECT id FROM nodes WHERE file_path = ?").bind_all(file_path);
  while (select.step()) ids.push_back(select.text(0));
  if (!ids.empty()) tx->prepare("DELETE FROM nodes WHERE file_path = ?").bind_all(file_path).run();
  tx->prepare("DELETE FROM file_cache WHERE file_path = ?").bind_all(file_path).run();
  tx.commit();
  db.clear_stats_cache();
  return ids;
}

}  // namespace zarn::db
