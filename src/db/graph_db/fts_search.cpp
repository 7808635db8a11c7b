#include "db/graph_db/fts_search.hpp"

#include <limits>

#include "base/text.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kNodes =
    "SELECT n.id, n.type, n.name, n.fqn, n.file_path, n.start_line, n.end_line,\n"
    "n.signature, n.return_type, n.docstring,\n"
    "n.is_exported, n.is_async, n.is_test, n.raw_body,\n"
    "n.skeleton_standard, n.skeleton_minimal, n.language";
constexpr std::string_view kScore = ",\n-bm25(nodes_fts, 10.0, 5.0, 1.0, 2.0, 0.5) AS score";
constexpr std::string_view kFrom =
    "\nFROM nodes_fts\nJOIN nodes n ON nodes_fts.rowid = n.rowid\nWHERE nodes_fts MATCH ?";
constexpr std::string_view kRank = "\nORDER BY bm25(nodes_fts, 10.0, 5.0, 1.0, 2.0, 0.5), n.fqn\nLIMIT ?";

// FTS5 rejects a match text of a lone "*", which names no word.
bool names_no_word(std::string_view match) {
  return text::trim(match) == "*";
}

}  // namespace

std::vector<Node> search_fts(const GraphDb& db, std::string_view query, uint64_t limit) {
  // Which rows match does not hang on repeated terms, and FTS5's time grows with the square of them.
  const std::string match = fts_and_match(query, false).text;
  if (names_no_word(match)) return {};
  constexpr uint64_t kUnlimited = std::numeric_limits<int64_t>::max();
  const auto bound = static_cast<int64_t>(limit == 0 ? kUnlimited : std::min<uint64_t>(limit, kUnlimited));
  auto lease = db.connection();
  auto statement = lease
                       ->prepare(std::string(kNodes).append(kFrom).append(
                           "\nORDER BY n.file_path, n.start_line, n.fqn\nLIMIT ?"))
                       .bind_all(match, bound);
  return read_nodes(statement);
}

std::vector<SearchHit> search_fts_ranked(const GraphDb& db, std::string_view match, int64_t limit) {
  if (names_no_word(match)) return {};
  auto lease = db.connection();
  auto statement =
      lease->prepare(std::string(kNodes).append(kScore).append(kFrom).append(kRank)).bind_all(match, limit);
  std::vector<SearchHit> hits;
  if (!statement.step()) return hits;
  const NodeColumns columns(statement);
  const int score = statement.column_index("score");
  do {
    hits.push_back({node_from_row(statement, columns), statement.real(score)});
  } while (statement.step());
  return hits;
}

}  // namespace zarn::db
