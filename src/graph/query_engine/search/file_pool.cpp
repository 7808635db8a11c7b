#include "graph/query_engine/search/file_pool.hpp"

#include <algorithm>

#include "db/graph_db/fts_query.hpp"
#include "utils/words.hpp"

namespace zarn::graph::query_engine {
namespace {

// Test files are left out after the read: ask for this many more rows than are kept.
constexpr size_t kReadFactor = 3;

}  // namespace

std::vector<db::FileHit> search_file_pool(const QueryEngine& engine, std::string_view query, size_t limit,
                                          bool include_tests) {
  const db::GraphDb& db = *engine.db;
  const db::FtsMatch match = db::fts_or_match_stemmed(query, db::stemming_enabled(db));
  std::vector<db::FileHit> hits =
      db::search_file_words(db, match.text, static_cast<int64_t>(limit * kReadFactor));
  if (!include_tests) {
    std::erase_if(hits, [](const db::FileHit& hit) { return utils::is_test_file(hit.file_path); });
  }
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

}  // namespace zarn::graph::query_engine
