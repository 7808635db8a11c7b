// Scoring the full-text pool: each row not produced by an earlier pool becomes a hit whose score weighs its
// text relevance, name, similarity to the question, degree, churn, body length and path.

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "graph/query_engine/search/quotes_question.hpp"
#include "graph/query_engine/search/rank_weights.hpp"
#include "graph/query_engine/search/scoring.hpp"
#include "graph/query_engine/search/search_state.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr float kIdentifierInName = 0.9f;
constexpr float kQuestionTokenIsName = 0.6f;
constexpr float kQuestionTokenInName = 0.3f;
constexpr float kExportedTerm = 0.15f;
constexpr double kChurnWeight = 0.1;
constexpr float kSemanticWeight = 0.3f;
constexpr float kTextWeight = 0.4f;
constexpr float kHighText = 0.5f;
constexpr float kHighSemantic = 0.3f;
constexpr int64_t kManyEdges = 5;
constexpr double kHighChurn = 0.5;

float name_class(const std::string& lowered_name, const QueryAnalysis& analysis) {
  const auto inside = [&](const std::string& token) { return lowered_name.find(token) != std::string::npos; };
  float cls = std::any_of(analysis.identifier_tokens.begin(), analysis.identifier_tokens.end(), inside)
                  ? kIdentifierInName
                  : 0.0f;
  for (const std::string& token : analysis.question_tokens) {
    if (token == lowered_name) {
      cls = std::max(cls, kQuestionTokenIsName);
      break;
    }
    if (inside(token)) cls = std::max(cls, kQuestionTokenInName);
  }
  return cls;
}

utils::TermMap term_map(std::string_view vector_json) {
  utils::TermMap map;
  const std::optional<Json> parsed = json::try_parse(vector_json);
  if (!parsed || !parsed->is_object()) return map;
  for (const auto& [term, weight] : parsed->items()) {
    if (!weight.is_number()) return {};
    map.emplace(term, weight.get<float>());
  }
  return map;
}

float semantic(const SearchState& state, const db::Node& node) {
  auto stored = state.stored_vectors.find(node.id);
  if (stored != state.stored_vectors.end())
    return utils::cosine_similarity(state.query_vector, term_map(stored->second));
  const std::vector<std::string> words = db::tokenize(node.name + " " + node.signature.value_or(""));
  return utils::cosine_similarity(state.query_vector, utils::tfidf_vector(state.frequencies, words));
}

std::string reason(const db::Node& node, float cls, float relevance, float similarity, int64_t dependents,
                   int64_t dependencies, double churn) {
  std::vector<std::string> pieces;
  if (cls > 0.0f) pieces.push_back(fmt::format("symbol name matches query (\"{}\")", node.name));
  if (relevance > kHighText) pieces.push_back(fmt::format("high text relevance ({:.2f})", relevance));
  if (similarity > kHighSemantic)
    pieces.push_back(fmt::format("semantic similarity ({:.0f}%)", similarity * 100.0f));
  if (node.is_exported) pieces.push_back("exported symbol");
  if (dependents > kManyEdges) pieces.push_back(fmt::format("{} dependents", dependents));
  if (dependencies > kManyEdges) pieces.push_back(fmt::format("{} dependencies", dependencies));
  if (churn > kHighChurn) pieces.push_back(fmt::format("high churn ({:.0f}%)", churn * 100.0));
  return pieces.empty() ? "matched by query" : text::join(pieces, ", ");
}

}  // namespace

void score_full_text_rows(SearchState& state) {
  for (FtsRow& row : state.fts_pool) {
    db::Node& node = row.node;
    if (state.seen.contains(node.id)) continue;
    const float cls = name_class(text::to_lower(node.name), state.analysis);
    const float exported = node.is_exported ? kExportedTerm : 0.0f;
    const auto [dependents, dependencies] = db::get_degree(state.db, node.id);
    double churn = 0.0;
    try {
      churn = db::get_churn_score(state.db, node.file_path).value_or(0.0);
    } catch (const Error&) {
    }
    const auto churn_term = static_cast<float>(churn * kChurnWeight);
    const float body = body_term(node, rank_body_weight());
    const float similarity = semantic(state, node);
    const float path = path_term(node.file_path, state.engine.priority_paths, state.engine.depriority_paths);
    const float docs = documentation_term(node.file_path);
    float score = path +
                  (body + (churn_term + (kSemanticWeight * similarity + kTextWeight * row.relevance + cls +
                                         exported + degree_term(dependents, dependencies)))) +
                  docs;
    std::string why = reason(node, cls, row.relevance, similarity, dependents, dependencies, churn);
    if (quotes_the_question(node, state.analysis)) {
      const float demoted = score * kQuotesQuestionFactor;
      log::debug(kLogTarget, "rank: {} quotes the question, score {:.2f} -> {:.2f}", node.file_path, score,
                 demoted);
      score = demoted;
      why += " - quotes the question";
    }
    state.seen.insert(node.id);
    state.narrow_ids.insert(node.id);
    state.hits.push_back(ScoredNode{std::move(node), std::move(why), dependents, dependencies, score});
  }
}

}  // namespace zarn::graph::query_engine
