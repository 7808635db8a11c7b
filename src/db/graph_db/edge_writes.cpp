#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::graph_db";
constexpr size_t kChunkSize = 500;
constexpr int kAttempts = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(200);

// Rows per INSERT: one statement a row journaled every page it touched once per row (see insert_nodes).
constexpr size_t kRowsPerInsert = 100;
constexpr int kParametersPerRow = 5;

std::string insert_sql(size_t rows) {
  std::string sql =
      "INSERT OR IGNORE INTO edges (source_id, target_id, type, call_site_line, confidence)\n"
      "SELECT v.column1, v.column2, v.column3, v.column4, v.column5 FROM (VALUES ";
  for (size_t i = 0; i < rows; ++i) sql.append(i == 0 ? "" : ", ").append("(?, ?, ?, ?, ?)");
  return sql.append(
      ") AS v\n"
      "WHERE EXISTS (SELECT 1 FROM nodes WHERE id = v.column1)\n"
      "AND EXISTS (SELECT 1 FROM nodes WHERE id = v.column2)");
}

// The rows stored: duplicates and edges with a missing end add none.
uint64_t insert_chunk(const GraphDb& db, const Edge* first, const Edge* last) {
  static const std::string full_insert = insert_sql(kRowsPerInsert);
  uint64_t stored = 0;
  Transaction tx(db.pool());
  for (const Edge* start = first; start != last;) {
    const size_t rows = std::min<size_t>(kRowsPerInsert, last - start);
    Statement insert = tx->prepare(rows == kRowsPerInsert ? full_insert : insert_sql(rows));
    for (size_t row = 0; row < rows; ++row) {
      const Edge& e = start[row];
      const int base = static_cast<int>(row) * kParametersPerRow;
      insert.bind(base + 1, e.source_id).bind(base + 2, e.target_id).bind(base + 3, e.type);
      insert.bind(base + 4, e.call_site_line).bind(base + 5, e.confidence);
    }
    insert.run();
    stored += static_cast<uint64_t>(tx->changes());
    start += rows;
  }
  tx.commit();
  return stored;
}

// The least text above every path under `folder`: its "/" raised by one, or above any path for the root.
std::string folder_end(std::string_view folder) {
  if (folder.empty()) return "\U0010FFFF";
  std::string end(folder);
  end.back() = '/' + 1;
  return end;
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

std::string folder_of(std::string_view file_path) {
  const size_t slash = file_path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : file_path.substr(0, slash + 1));
}

uint64_t insert_folder_imports(const GraphDb& db, const std::vector<FolderImport>& imports) {
  if (imports.empty()) return 0;
  uint64_t stored = 0;
  Transaction tx(db.pool());
  Statement insert = tx->prepare(
      "INSERT OR IGNORE INTO folder_imports (source_id, folder, folder_end, call_site_line, confidence)\n"
      "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM nodes WHERE id = ?1)");
  for (const FolderImport& import : imports) {
    insert.bind_all(import.source_id, import.folder, folder_end(import.folder), import.call_site_line,
                    import.confidence);
    insert.run();
    stored += static_cast<uint64_t>(tx->changes());
  }
  tx.commit();
  db.clear_stats_cache();
  return stored;
}

uint64_t insert_edges(const GraphDb& db, const std::vector<Edge>& edges) {
  uint64_t stored = 0;
  for (size_t start = 0; start < edges.size(); start += kChunkSize) {
    const Edge* first = edges.data() + start;
    const Edge* last = edges.data() + std::min(edges.size(), start + kChunkSize);
    for (int attempt = 1;; ++attempt) {
      try {
        stored += insert_chunk(db, first, last);
        break;
      } catch (const Error&) {
        if (attempt == kAttempts) throw;
      }
      log::warn(kLogTarget, "insert_edges chunk failed (attempt {}/{}), retrying", attempt, kAttempts);
      std::this_thread::sleep_for(kRetryPause * attempt);
    }
    db.clear_stats_cache();
  }
  return stored;
}

std::vector<std::string> delete_file(const GraphDb& db, std::string_view file_path) {
  std::vector<std::string> ids;
  Transaction tx(db.pool());
  auto select = tx->prepare("SELECT id FROM nodes WHERE file_path = ?").bind_all(file_path);
  while (select.step()) ids.push_back(select.text(0));
  if (!ids.empty()) tx->prepare("DELETE FROM nodes WHERE file_path = ?").bind_all(file_path).run();
  tx->prepare("DELETE FROM files_fts WHERE rowid = (SELECT rowid FROM file_cache WHERE file_path = ?)")
      .bind_all(file_path)
      .run();
  tx->prepare("DELETE FROM file_cache WHERE file_path = ?").bind_all(file_path).run();
  tx.commit();
  db.clear_stats_cache();
  return ids;
}

}  // namespace zarn::db
