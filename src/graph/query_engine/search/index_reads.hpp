#pragma once
// The ranked search's own reads of the index, shaped for speed: candidates are ranked on row ids and
// narrow rows, and bodies and skeletons are read only for the hits that are returned. Each throws the
// database's `Error`. Any thread.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::graph::query_engine {

// A full-text candidate: a node without body or skeletons, and its relevance (the negated bm25).
struct FtsRow {
  db::Node node;
  float relevance;
};

enum class FtsFilter { all, non_test, code };

// The nodes matching an FTS5 match text, best bm25 of the text with its repeats first (column weights name
// 10, fqn 5, docstring 1, signature 2, search_text 0.5), equal scores by fqn, at most `limit`. The lone "*"
// finds nothing.
std::vector<FtsRow> ranked_fts_rows(const db::GraphDb& db, FtsFilter filter, const db::FtsMatch& match,
                                    int64_t limit);

// The full rows of the nodes with these ids, by id; missing ids are absent.
std::unordered_map<std::string, db::Node> full_nodes(const db::GraphDb& db,
                                                     const std::vector<std::string>& ids);

// Every distinct symbol name of the index, by bytes.
std::vector<std::string> distinct_names(const db::GraphDb& db);

// Up to `limit` nodes with one of these names: exported first, then shorter names (in characters), then by
// name and fqn.
std::vector<db::Node> nodes_named(const db::GraphDb& db, const std::vector<std::string>& names,
                                  int64_t limit);

// "?,?,?" for three.
std::string placeholders(size_t count);

// Runs the statement that `sql_for(n)` gives for n parameters with each run of at most 500 of `values`
// bound to them, and hands every row to `on_row`: a list of any length stays under SQLite's parameter limit.
template <typename Value, typename SqlFor, typename OnRow>
void for_each_row_in(const db::GraphDb& db, const std::vector<Value>& values, SqlFor sql_for, OnRow on_row) {
  constexpr size_t kChunk = 500;
  auto lease = db.connection();
  for (size_t first = 0; first < values.size(); first += kChunk) {
    const size_t count = std::min(kChunk, values.size() - first);
    auto statement = lease->prepare_once(sql_for(count));
    for (size_t i = 0; i < count; ++i) statement.bind(static_cast<int>(i + 1), values[first + i]);
    while (statement.step()) on_row(statement);
  }
}

}  // namespace zarn::graph::query_engine
