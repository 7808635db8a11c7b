#include "db/graph_db/node_writes.hpp"

#include "db/graph_db/query_internal.hpp"
#include "db/graph_db/search_text.hpp"

namespace zarn::db {

void insert_nodes(const GraphDb& db, const std::vector<Node>& nodes) {
  if (nodes.empty()) return;
  Transaction tx(db.pool());
  auto insert = tx->prepare(
      "INSERT OR REPLACE INTO nodes (id, type, name, fqn, file_path, start_line, end_line, signature, "
      "return_type, docstring, is_exported, is_async, is_test, raw_body, skeleton_standard, "
      "skeleton_minimal, "
      "language, search_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const Node& n : nodes) {
    insert
        .bind_all(n.id, n.type, n.name, n.fqn, n.file_path, n.start_line, n.end_line, n.signature,
                  n.return_type, n.docstring, n.is_exported, n.is_async, n.is_test, n.raw_body,
                  n.skeleton_standard, n.skeleton_minimal, n.language,
                  compute_search_text(n.name, n.signature, n.docstring))
        .run();
  }
  tx.commit();
  db.clear_stats_cache();
}

void mark_dependents_stale(const GraphDb& db, const std::vector<std::string>& node_ids) {
  const int64_t now = unix_now();
  Transaction tx(db.pool());
  auto sources = tx->prepare("SELECT source_id FROM edges WHERE target_id = ?");
  auto mark = tx->prepare(
      "INSERT OR IGNORE INTO stale_refs (node_id, stale_since, reason) VALUES (?, ?, 'dependency_changed')");
  for (const std::string& id : node_ids) {
    sources.bind_all(id);
    while (sources.step()) mark.bind_all(sources.text_view(0), now).run();
    sources.reset();
  }
  tx.commit();
}

}  // namespace zarn::db
