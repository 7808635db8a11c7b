// The searches of nodes by fragments of names and paths, and the counts.

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/query_internal.hpp"
#include "db/sqlite/like.hpp"

namespace zarn::db {
namespace {

constexpr size_t kMinFileFragmentBytes = 3;
constexpr size_t kMinUnparsedFragmentBytes = 4;
constexpr size_t kMaxUnparsedFragments = 8;
// SQLite refuses a LIKE pattern longer than 50,000 bytes ("LIKE or GLOB pattern too complex"). A longer
// pattern (a pasted blob, not a name or a path) matches nothing, rather than failing the search that asked.
constexpr size_t kLongestLikePattern = 50'000;

bool fits_like(std::string_view pattern) {
  return pattern.size() <= kLongestLikePattern;
}

std::string_view without_dot_slashes(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

}  // namespace

std::vector<Node> search_nodes_by_name_like(const GraphDb& db, std::string_view text, int64_t limit) {
  const std::string pattern = like_contains(text);
  if (!fits_like(pattern)) return {};
  static const std::string sql = select_nodes(
      "FROM nodes WHERE name LIKE ? ESCAPE '\\' ORDER BY is_exported DESC, length(name) ASC LIMIT ?");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(pattern, limit);
  return read_nodes(statement);
}

std::vector<Node> find_symbols_in_matching_files(const GraphDb& db, std::string_view fragment,
                                                 int64_t limit) {
  const std::string needle = text::to_lower(without_dot_slashes(fragment));
  const std::string pattern = like_contains(needle);
  if (needle.size() < kMinFileFragmentBytes || !fits_like(pattern)) return {};
  // The paths are matched in file_cache, one row a file, and the nodes then found through idx_nodes_file:
  // scanning the paths of every node instead costs twenty times as much on a large index. The "+" keeps
  // the planner off idx_nodes_type, which holds nearly every node.
  static const std::string sql = select_nodes(
      "FROM nodes WHERE file_path IN (SELECT file_path FROM file_cache WHERE lower(file_path) LIKE ? ESCAPE "
      "'\\') "
      "AND is_test = 0 AND +type IN ('function','method','class','struct','interface','enum','trait') "
      "ORDER BY start_line, file_path LIMIT ?");
  auto lease = db.connection();
  auto statement = lease->prepare(sql).bind_all(pattern, limit);
  return read_nodes(statement);
}

std::vector<std::string> find_unparsed_files(const GraphDb& db, const std::vector<std::string>& fragments,
                                             int64_t limit) {
  std::vector<std::string> paths;
  auto lease = db.connection();
  const size_t walked = std::min(fragments.size(), kMaxUnparsedFragments);
  for (size_t i = 0; i < walked; ++i) {
    const std::string pattern = like_contains(text::to_lower(fragments[i]));
    if (fragments[i].size() < kMinUnparsedFragmentBytes || !fits_like(pattern)) continue;
    auto statement =
        lease
            ->prepare(
                "SELECT file_path FROM file_cache WHERE node_count = 0 AND lower(file_path) LIKE ? "
                "ESCAPE '\\' LIMIT ?")
            .bind_all(pattern, limit);
    while (statement.step()) {
      std::string path = statement.text(0);
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
      if (static_cast<int64_t>(paths.size()) >= limit) return paths;
    }
  }
  return paths;
}

int64_t count_nodes_name_like(const GraphDb& db, std::string_view text) {
  const std::string pattern = like_contains(text);
  if (!fits_like(pattern)) return 0;
  return db.connection()
      ->prepare("SELECT COUNT(*) FROM nodes WHERE LOWER(name) LIKE ? ESCAPE '\\'")
      .bind_all(pattern)
      .scalar_integer()
      .value_or(0);
}

int64_t count_same_name_callables(const GraphDb& db, std::string_view name,
                                  const std::vector<std::string>& languages,
                                  const std::vector<std::string>& excluded_fqns) {
  if (languages.empty()) return 0;
  // The unary "+" keeps the planner on idx_nodes_name: left to choose, it walks idx_nodes_type or
  // idx_nodes_language, three orders of magnitude slower on a large index.
  std::string sql = std::string("SELECT COUNT(*) FROM nodes WHERE name = ? AND +type IN ") +
                    std::string(kCallableKinds) + " AND +language IN (" + placeholders(languages.size()) +
                    ")";
  if (!excluded_fqns.empty()) sql += " AND fqn NOT IN (" + placeholders(excluded_fqns.size()) + ")";
  auto lease = db.connection();
  auto statement = lease->prepare(sql);
  statement.bind(1, name);
  bind_each(statement, bind_each(statement, 2, languages), excluded_fqns);
  return statement.scalar_integer().value_or(0);
}

std::vector<Node> load_container_nodes(const GraphDb& db, const std::vector<std::string>& languages) {
  if (languages.empty()) return {};
  std::string sql = select_nodes(
      "FROM nodes\nWHERE type IN ('class', 'struct', 'interface', 'enum', 'record',\n'mixin', 'object', "
      "'trait')\n"
      "AND language IN (" +
      placeholders(languages.size()) + ")");
  auto lease = db.connection();
  auto statement = lease->prepare(sql);
  bind_each(statement, 1, languages);
  return read_nodes(statement);
}

}  // namespace zarn::db
