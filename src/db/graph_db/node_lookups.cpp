// The lookups of nodes by key, name and file.

#include "db/graph_db/nodes.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {
namespace {

std::optional<Node> first_node(const GraphDb& db, const std::string& sql, std::string_view key) {
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(key);
  if (!statement.step()) return std::nullopt;
  return node_from_row(statement);
}

}  // namespace

std::optional<Node> get_node_by_id(const GraphDb& db, std::string_view id) {
  static const std::string sql = select_nodes("FROM nodes WHERE id = ?");
  return first_node(db, sql, id);
}

std::optional<Node> get_node_by_fqn(const GraphDb& db, std::string_view fqn) {
  static const std::string sql = select_nodes("FROM nodes WHERE fqn = ?");
  return first_node(db, sql, fqn);
}

std::optional<Node> resolve_fqn(const GraphDb& db, std::string_view fqn) {
  if (auto exact = get_node_by_fqn(db, fqn)) return exact;
  auto parts = split_fqn(fqn);
  if (!parts) return std::nullopt;
  auto candidates = get_node_by_file_and_name(db, parts->first, parts->second);
  // An ambiguous short name resolves to nothing.
  if (candidates.size() != 1) return std::nullopt;
  return std::move(candidates.front());
}

std::vector<Node> get_node_by_file_and_name(const GraphDb& db, std::string_view file_path,
                                            std::string_view name) {
  static const std::string sql = select_nodes("FROM nodes WHERE file_path = ? AND name = ? COLLATE NOCASE");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(file_path, name);
  return read_nodes(statement);
}

std::vector<Node> get_nodes_by_file(const GraphDb& db, std::string_view file_path) {
  static const std::string sql = select_nodes("FROM nodes WHERE file_path = ? ORDER BY start_line");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(normalize_path(file_path));
  return read_nodes(statement);
}

std::vector<Node> get_nodes_by_name(const GraphDb& db, std::string_view name) {
  static const std::string sql =
      select_nodes("FROM nodes WHERE name = ?\nORDER BY is_exported DESC, length(fqn) ASC");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(name);
  return read_nodes(statement);
}

std::vector<Node> find_nodes_by_name(const GraphDb& db, std::string_view name, int64_t limit) {
  static const std::string sql = select_nodes("FROM nodes WHERE name = ? COLLATE NOCASE LIMIT ?");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(name, limit);
  return read_nodes(statement);
}

std::vector<Node> find_name_matches(const GraphDb& db, std::string_view name) {
  auto lease = db.connection();
  auto statement = lease
                       ->prepare(
                           "SELECT id, type, name, fqn, file_path, start_line, end_line,\n"
                           "is_exported, language\n"
                           "FROM nodes WHERE name = ? COLLATE NOCASE\n"
                           "ORDER BY file_path, start_line")
                       .bind_all(name);
  std::vector<Node> nodes;
  while (statement.step()) {
    nodes.push_back(Node{.id = statement.text(0),
                         .type = statement.text(1),
                         .name = statement.text(2),
                         .fqn = statement.text(3),
                         .file_path = statement.text(4),
                         .start_line = static_cast<uint32_t>(statement.integer(5)),
                         .end_line = static_cast<uint32_t>(statement.integer(6)),
                         .is_exported = statement.integer(7) != 0,
                         .language = statement.text(8)});
  }
  return nodes;
}

std::vector<Node> get_callable_nodes_with_body(const GraphDb& db) {
  // The call passes read no docstring or skeleton: a large repository's would double what they hold.
  static const std::string sql =
      std::string(
          "SELECT id, type, name, fqn, file_path, start_line, end_line, signature, return_type,\n"
          "NULL AS docstring, is_exported, is_async, is_test, raw_body, NULL AS skeleton_standard,\n"
          "NULL AS skeleton_minimal, language\n"
          "FROM nodes\nWHERE raw_body IS NOT NULL AND raw_body != ''\nAND type IN ")
          .append(kCallableKinds);
  auto lease = db.connection();
  auto statement = lease->prepare(sql);
  return read_nodes(statement);
}

bool file_is_known(const GraphDb& db, std::string_view file_path) {
  auto lease = db.connection();
  if (lease->prepare("SELECT 1 FROM file_cache WHERE file_path = ? LIMIT 1").bind_all(file_path).step()) {
    return true;
  }
  return lease->prepare("SELECT 1 FROM nodes WHERE file_path = ? LIMIT 1").bind_all(file_path).step();
}

}  // namespace zarn::db
