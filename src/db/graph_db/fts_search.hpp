#pragma once
// The full-text searches over `nodes_fts`. Each is one read on the handle's pool, beside writers; a failing
// statement (such as a caller-built match text that FTS5 rejects) throws the database's error. Any thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::db {

struct SearchHit {
  Node node;
  double score;  // the negated bm25: larger is better
};

// Every node matching the free text (through `build_fts_or_query`, each term once), by file and line; a
// limit of 0 means none. The match text "*", which names no word, finds nothing.
std::vector<Node> search_fts(const GraphDb& db, std::string_view query, uint64_t limit);
// Ranked by bm25 with the column weights name 10, fqn 5, docstring 1, signature 2, search_text 0.5, best
// first, equal scores by fqn. `match` is an FTS5 match text the caller built.
std::vector<SearchHit> search_fts_ranked(const GraphDb& db, std::string_view match, int64_t limit);

}  // namespace zarn::db
