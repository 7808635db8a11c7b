// The full-text pool: nodes whose indexed text matches the question's words, best bm25 first, with a code
// supplement when the pool is mostly documentation and a supplement from the caller's expansion terms.

#include <unordered_set>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/fts_query.hpp"
#include "graph/query_engine/search/search_state.hpp"
#include "utils/words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMaxRankedRows = 400;
constexpr size_t kMainRowsPerHit = 18;
constexpr size_t kExpansionRowsPerHit = 6;
constexpr size_t kKeptRowsPerHit = 3;
constexpr size_t kEnoughCodeRows = 3;
int64_t sql_limit(size_t rows) {
  return static_cast<int64_t>(std::min<size_t>(rows, INT64_MAX));
}

bool is_code_row(const FtsRow& row) {
  return row.node.language != "markdown" && row.node.language != "json_manifest";
}

std::unordered_set<std::string> pool_ids(const std::vector<FtsRow>& pool) {
  std::unordered_set<std::string> ids;
  for (const FtsRow& row : pool) ids.insert(row.node.id);
  return ids;
}

void append_unseen(std::vector<FtsRow>& pool, std::vector<FtsRow> rows,
                   const std::unordered_set<std::string>& ids) {
  for (FtsRow& row : rows) {
    if (!ids.contains(row.node.id)) pool.push_back(std::move(row));
  }
}

// The rows of the AND query of the text, then, while they are fewer than `limit`, those of its OR query that
// the AND query did not find: a question of many words rarely has them all in one node, and the few that
// do must not stand for the whole pool.
std::vector<FtsRow> ranked_with_fallback(const SearchState& state, FtsFilter filter, size_t limit) {
  const bool stem = db::stemming_enabled(state.db);
  const db::FtsMatch all_words = db::fts_and_match(state.query, stem);
  if (all_words.text == "*") return {};
  std::vector<FtsRow> rows = ranked_fts_rows(state.db, filter, all_words, sql_limit(limit));
  if (rows.size() >= limit) return rows;
  const db::FtsMatch any_word = db::fts_or_match_stemmed(state.query, stem);
  if (any_word.text == all_words.text && any_word.phrase_order == all_words.phrase_order) return rows;
  const std::unordered_set<std::string> found = pool_ids(rows);
  for (FtsRow& row : ranked_fts_rows(state.db, filter, any_word, sql_limit(limit))) {
    if (rows.size() >= limit) break;
    if (!found.contains(row.node.id)) rows.push_back(std::move(row));
  }
  return rows;
}

void add_code_supplement(SearchState& state) {
  const auto code_rows = std::count_if(state.fts_pool.begin(), state.fts_pool.end(), is_code_row);
  if (static_cast<size_t>(code_rows) >= kEnoughCodeRows) return;
  const std::unordered_set<std::string> ids = pool_ids(state.fts_pool);
  const size_t before = state.fts_pool.size();
  append_unseen(state.fts_pool, ranked_with_fallback(state, FtsFilter::code, state.limit), ids);
  if (const size_t added = state.fts_pool.size() - before; added > 0) {
    log::debug(kLogTarget, "candidate pool was documentation-only; adding {} code candidate(s)", added);
  }
}

void add_expansion_supplement(SearchState& state) {
  if (state.expansion_terms.empty()) return;
  const std::unordered_set<std::string> ids = pool_ids(state.fts_pool);
  const db::FtsMatch match =
      db::fts_or_match_stemmed(text::join(state.expansion_terms, " "), db::stemming_enabled(state.db));
  if (match.text == "*") return;
  std::vector<FtsRow> rows;
  try {
    rows = ranked_fts_rows(
        state.db, FtsFilter::non_test, match,
        sql_limit(std::min(saturating_product(kExpansionRowsPerHit, state.limit), kMaxRankedRows)));
  } catch (const Error& e) {
    log::debug(kLogTarget, "expansion terms not searched: {}", e.message());
    return;
  }
  std::erase_if(rows, [](const FtsRow& row) { return utils::is_test_file(row.node.file_path); });
  if (rows.size() > state.limit) rows.resize(state.limit);
  append_unseen(state.fts_pool, std::move(rows), ids);
}

}  // namespace

size_t saturating_product(size_t a, size_t b) {
  if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
  return a * b;
}

void full_text_pools(SearchState& state) {
  const size_t kept = saturating_product(kKeptRowsPerHit, state.limit);
  std::vector<FtsRow> rows = ranked_with_fallback(
      state, FtsFilter::non_test, std::min(saturating_product(kMainRowsPerHit, state.limit), kMaxRankedRows));
  std::erase_if(rows, [](const FtsRow& row) { return utils::is_test_file(row.node.file_path); });
  if (rows.size() > kept) rows.resize(kept);
  if (rows.empty()) rows = ranked_with_fallback(state, FtsFilter::all, kept);
  log::debug(kLogTarget, "pool: fts returned {} candidates", rows.size());
  state.fts_pool = std::move(rows);
  add_code_supplement(state);
  add_expansion_supplement(state);
}

}  // namespace zarn::graph::query_engine
