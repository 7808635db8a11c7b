// The inputs of the semantic signal: the stored term vectors of the full-text pool, the document
// frequencies of the question's terms, and the question's own term vector. Every read is optional: a failure
// leaves its data empty, or falls back to frequencies counted over the question and the pool's names.

#include <charconv>
#include <set>

#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "graph/query_engine/search/search_state.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kLocalNameDocuments = 10;

void read_stored_vectors(SearchState& state) {
  if (state.fts_pool.empty()) return;
  std::vector<std::string> ids;
  for (const FtsRow& row : state.fts_pool) ids.push_back(row.node.id);
  try {
    for_each_row_in(
        state.db, ids,
        [](size_t n) {
          return "SELECT node_id, vector_json FROM node_embeddings WHERE node_id IN (" + placeholders(n) +
                 ")";
        },
        [&](const db::Statement& row) { state.stored_vectors.insert_or_assign(row.text(0), row.text(1)); });
  } catch (const Error& e) {
    state.stored_vectors.clear();
    log::debug(kLogTarget, "stored term vectors not read: {}", e.message());
  }
}

// tfidf_doc_count as an unsigned decimal with an optional '+'; 0 when missing, unreadable or unparsable.
uint64_t document_count(const db::GraphDb& db) {
  std::optional<std::string> value;
  try {
    value = db::get_meta(db, "tfidf_doc_count");
  } catch (const Error&) {
    return 0;
  }
  if (!value) return 0;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  uint64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  return count;
}

bool read_frequencies(SearchState& state, uint64_t documents) {
  state.frequencies.doc_count = documents;
  const std::set<std::string> distinct(state.analysis.document_tokens.begin(),
                                       state.analysis.document_tokens.end());
  const std::vector<std::string> terms(distinct.begin(), distinct.end());
  try {
    for_each_row_in(
        state.db, terms,
        [](size_t n) { return "SELECT term, df FROM tfidf_df WHERE term IN (" + placeholders(n) + ")"; },
        [&](const db::Statement& row) {
          state.frequencies.df.insert_or_assign(row.text(0),
                                                static_cast<uint64_t>(std::max<int64_t>(row.integer(1), 0)));
        });
  } catch (const Error& e) {
    log::debug(kLogTarget, "term frequencies not read: {}", e.message());
    return false;
  }
  return true;
}

void count_local_frequencies(SearchState& state) {
  state.frequencies = {};
  utils::add_document_terms(state.frequencies, state.analysis.document_tokens);
  const size_t names = std::min(kLocalNameDocuments, state.fts_pool.size());
  for (size_t i = 0; i < names; ++i)
    utils::add_document_terms(state.frequencies, db::tokenize(state.fts_pool[i].node.name));
}

}  // namespace

void similarity_inputs(SearchState& state) {
  read_stored_vectors(state);
  const uint64_t documents = document_count(state.db);
  if (documents == 0 || !read_frequencies(state, documents)) count_local_frequencies(state);
  state.query_vector = utils::tfidf_vector(state.frequencies, state.analysis.document_tokens);
}

}  // namespace zarn::graph::query_engine
