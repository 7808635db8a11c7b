#include "memory/fixture.hpp"

namespace zarn::memory::testing {

void MemoryRowsTest::session(std::string_view id, int64_t last_active_at) const {
  db.connection()
      ->prepare("INSERT OR IGNORE INTO sessions (id, started_at, last_active_at) VALUES (?1, ?2, ?2)")
      .bind_all(id, last_active_at)
      .run();
}

int64_t MemoryRowsTest::observe(const ObservationRow& row) const {
  session(row.session);
  auto lease = db.connection();
  lease
      ->prepare(
          "INSERT INTO observations (session_id, type, content, embedding, created_at, stale, source, "
          "category, "
          "confidence, file_paths) VALUES (?, ?, ?, ?, ?, ?, COALESCE(?, 'agent'), ?, ?, ?)")
      .bind_all(row.session, row.type, row.content, row.embedding, row.created_at, row.stale ? 1 : 0,
                row.source, row.category, row.confidence, row.file_paths)
      .run();
  return lease->last_insert_rowid();
}

void MemoryRowsTest::link(int64_t observation, std::string_view node, std::string_view alias) const {
  db.connection()
      ->prepare("INSERT INTO observation_node_links (observation_id, node_id, repo_alias) VALUES (?, ?, ?)")
      .bind_all(observation, node, alias)
      .run();
}

}  // namespace zarn::memory::testing
