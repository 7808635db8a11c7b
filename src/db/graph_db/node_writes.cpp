#include "db/graph_db/node_writes.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "db/graph_db/query_internal.hpp"
#include "db/graph_db/search_text.hpp"

namespace zarn::db {
namespace {

// Rows per INSERT. Inside a transaction, a statement that may replace rows journals every page it touches so
// that it alone can be undone, and its end walks the journal kept since the savepoint around it: a statement
// a row copied each page once per row and made a large file's store quadratic. 18 parameters a row.
constexpr size_t kRowsPerInsert = 64;
constexpr int kParametersPerRow = 18;
constexpr std::string_view kInsertHead =
    "INSERT OR REPLACE INTO nodes (id, type, name, fqn, file_path, start_line, end_line, signature, "
    "return_type, docstring, is_exported, is_async, is_test, raw_body, skeleton_standard, skeleton_minimal, "
    "language, search_text) VALUES ";
constexpr std::string_view kRowParameters = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::string insert_sql(size_t rows) {
  std::string sql(kInsertHead);
  for (size_t i = 0; i < rows; ++i) sql.append(i == 0 ? "" : ", ").append(kRowParameters);
  return sql;
}

// Texts go in without a copy: the nodes and their search texts outlive each statement.
template <typename T>
void bind_field(Statement& statement, int index, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    statement.bind_unowned(index, value);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    value ? statement.bind_unowned(index, *value) : statement.bind(index, std::nullopt);
  } else {
    statement.bind(index, value);
  }
}

// Binds `args` to the parameters after `offset`.
template <typename... Args>
void bind_after(Statement& statement, int offset, const Args&... args) {
  (bind_field(statement, ++offset, args), ...);
}

}  // namespace

void insert_nodes(const GraphDb& db, const std::vector<Node>& nodes, std::vector<std::string> search_texts) {
  if (nodes.empty()) return;
  static const std::string full_insert = insert_sql(kRowsPerInsert);
  if (search_texts.size() != nodes.size()) {
    search_texts.clear();
    search_texts.reserve(nodes.size());
    for (const Node& n : nodes) search_texts.push_back(compute_search_text(n.name, n.signature, n.docstring));
  }
  Transaction tx(db.pool());
  for (size_t start = 0; start < nodes.size(); start += kRowsPerInsert) {
    const size_t rows = std::min(kRowsPerInsert, nodes.size() - start);
    // The texts of the short last chunks repeat from file to file, so they are cached too.
    Statement insert = tx->prepare(rows == kRowsPerInsert ? full_insert : insert_sql(rows));
    for (size_t row = 0; row < rows; ++row) {
      const Node& n = nodes[start + row];
      bind_after(insert, static_cast<int>(row) * kParametersPerRow, n.id, n.type, n.name, n.fqn, n.file_path,
                 n.start_line, n.end_line, n.signature, n.return_type, n.docstring, n.is_exported, n.is_async,
                 n.is_test, n.raw_body, n.skeleton_standard, n.skeleton_minimal, n.language,
                 search_texts[start + row]);
    }
    insert.run();
  }
  tx.commit();
  db.clear_stats_cache();
}

void mark_dependents_stale(const GraphDb& db, std::string_view file_path) {
  const int64_t now = unix_now();
  Transaction tx(db.pool());
  std::set<std::string, std::less<>> own;
  auto ids = tx->prepare("SELECT id FROM nodes WHERE file_path = ?").bind_all(file_path);
  while (ids.step()) own.insert(ids.text(0));
  auto sources = tx->prepare("SELECT source_id FROM edge_links WHERE target_id = ?");
  auto mark = tx->prepare(
      "INSERT OR IGNORE INTO stale_refs (node_id, stale_since, reason) VALUES (?, ?, 'dependency_changed')");
  for (const std::string& id : own) {
    sources.bind_all(id);
    while (sources.step()) {
      if (!own.contains(sources.text_view(0))) mark.bind_all(sources.text_view(0), now).run();
    }
    sources.reset();
  }
  tx.commit();
}

}  // namespace zarn::db
