#pragma once
// The file pool: whole files ranked by the words of a question, beside the symbol pools of the ranked
// search. It finds what no symbol names: top-level statements, data tables, bodies whose symbols carry none
// of the question's words. Reads the index through the handle's pool; any thread.

#include <cstddef>
#include <string_view>
#include <vector>

#include "db/graph_db/file_words.hpp"
#include "graph/query_engine/engine.hpp"

namespace zarn::graph::query_engine {

// The files holding any of the question's words (stemmed as the symbol pools stem them), best first by
// bm25, at most `limit`, test files left out unless `include_tests`. Throws the database's error.
std::vector<db::FileHit> search_file_pool(const QueryEngine& engine, std::string_view query, size_t limit,
                                          bool include_tests);

}  // namespace zarn::graph::query_engine
