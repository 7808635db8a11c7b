#include "db/graph_db/bookkeeping.hpp"

#include "db/graph_db/query_internal.hpp"

namespace zarn::db {

std::optional<std::string> get_file_hash(const GraphDb& db, std::string_view file_path) {
  return db.connection()
      ->prepare("SELECT blake3_hash FROM file_cache WHERE file_path = ?")
      .bind_all(file_path)
      .scalar_text();
}

void upsert_file_cache(const GraphDb& db, std::string_view file_path, std::string_view hash,
                       int64_t node_count, std::optional<uint32_t> parse_error_line) {
  db.connection()
      ->prepare(
          "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count, parse_error_line)\n"
          "VALUES (?, ?, ?, ?, ?)\n"
          "ON CONFLICT(file_path) DO UPDATE SET\n"
          "blake3_hash = excluded.blake3_hash,\n"
          "last_indexed_at = excluded.last_indexed_at,\n"
          "node_count = excluded.node_count,\n"
          "parse_error_line = excluded.parse_error_line")
      .bind_all(file_path, hash, unix_now(), node_count, parse_error_line)
      .run();
  db.clear_stats_cache();
}

PartlyParsed partly_parsed_files(const GraphDb& db, size_t limit) {
  PartlyParsed found;
  try {
    auto lease = db.connection();
    found.total = static_cast<uint64_t>(
        lease->prepare("SELECT COUNT(*) FROM file_cache WHERE parse_error_line IS NOT NULL")
            .scalar_integer()
            .value_or(0));
    Statement rows = lease->prepare(
        "SELECT file_path, parse_error_line FROM file_cache WHERE parse_error_line IS NOT NULL "
        "ORDER BY file_path LIMIT ?");
    rows.bind_all(static_cast<int64_t>(limit));
    while (rows.step()) found.first.push_back({rows.text(0), static_cast<uint32_t>(rows.integer(1))});
  } catch (const Error&) {
    return {};  // an index from before the column, opened read-only
  }
  return found;
}

std::optional<std::string> get_meta(const GraphDb& db, std::string_view key) {
  return db.connection()->prepare("SELECT value FROM meta WHERE key = ?").bind_all(key).scalar_text();
}

void set_meta(const GraphDb& db, std::string_view key, std::string_view value) {
  db.connection()
      ->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)")
      .bind_all(key, value)
      .run();
}

}  // namespace zarn::db
