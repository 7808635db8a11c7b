// The pools of symbols the question names: the symbols of files whose paths it writes, and the
// definitions whose names equal an identifier term of it.

#include <algorithm>
#include <set>
#include <tuple>

#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "graph/query_engine/search/hit_merge.hpp"
#include "graph/query_engine/search/query_words.hpp"
#include "graph/query_engine/search/scoring.hpp"
#include "graph/query_engine/search/search_state.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMaxDegreeReads = 12;
constexpr size_t kMaxSamples = 6;

struct ExactMatch {
  db::Node node;
  std::vector<std::string> matched_words;
  bool qualifier_hit = false;
  bool exact_case = false;
  int64_t dependents = 0;
  int64_t dependencies = 0;

  std::tuple<bool, size_t, bool> key() const { return {qualifier_hit, matched_words.size(), exact_case}; }
  std::pair<bool, size_t> distinction() const { return {qualifier_hit, matched_words.size()}; }
};

std::vector<std::string_view> split_fqn_segments(std::string_view fqn) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  for (size_t at = fqn.find("::"); at != std::string_view::npos; at = fqn.find("::", start)) {
    segments.push_back(fqn.substr(start, at - start));
    start = at + 2;
  }
  segments.push_back(fqn.substr(start));
  return segments;
}

bool qualifier_hit(const db::Node& node, const std::vector<std::string>& qualifiers) {
  if (qualifiers.empty()) return false;
  const std::vector<std::string_view> segments = split_fqn_segments(node.fqn);
  if (segments.size() < 2) return false;
  return std::any_of(segments.begin(), segments.end() - 1, [&](std::string_view segment) {
    return std::any_of(qualifiers.begin(), qualifiers.end(),
                       [&](const std::string& q) { return text::equals_ignore_ascii_case(q, segment); });
  });
}

// The question's other words (neither the term nor one of its sub-words) that the definition's fqn
// segments and path segments hold, in the question's order.
std::vector<std::string> matched_words(const db::Node& node, const QueryAnalysis& analysis,
                                       const std::string& lowered_term,
                                       const std::vector<std::string>& term_words) {
  std::set<std::string> own;
  for (std::string_view segment : split_fqn_segments(node.fqn)) {
    for (std::string& word : identifier_subwords(segment)) own.insert(std::move(word));
  }
  for (std::string_view segment : text::split(node.file_path, '/')) {
    for (std::string& word : identifier_subwords(segment)) own.insert(std::move(word));
  }
  std::vector<std::pair<size_t, const std::string*>> found;
  for (const std::string& word : own) {
    if (word == lowered_term || std::find(term_words.begin(), term_words.end(), word) != term_words.end())
      continue;
    auto at = analysis.query_word_position.find(word);
    if (at != analysis.query_word_position.end()) found.emplace_back(at->second, &at->first);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> words;
  for (const auto& entry : found) words.push_back(*entry.second);
  return words;
}

std::vector<db::Node> nodes_of(const std::vector<ExactMatch>& matches) {
  std::vector<db::Node> nodes;
  for (const ExactMatch& match : matches) nodes.push_back(match.node);
  return nodes;
}

}  // namespace

std::vector<ScoredNode> file_path_pool(SearchState& state) {
  std::vector<ScoredNode> pool;
  for (const std::string& path : state.analysis.named_paths) {
    for (db::Node& node : db::get_nodes_by_file(state.db, path)) {
      if (pool.size() >= state.limit) continue;
      const auto [dependents, dependencies] = db::get_degree(state.db, node.id);
      double churn = 0.0;
      try {
        churn = db::get_churn_score(state.db, node.file_path).value_or(0.0);
      } catch (const Error&) {
      }
      pool.push_back(file_path_hit(std::move(node), dependents, dependencies, churn, path));
    }
  }
  if (pool.size() >= 2) {
    std::stable_sort(pool.begin(), pool.end(),
                     [](const ScoredNode& a, const ScoredNode& b) { return a.score > b.score; });
  }
  if (pool.size() > state.limit) pool.resize(state.limit);
  return merge_duplicate_hits(std::move(pool));
}

void exact_name_pool(SearchState& state, const std::string& term) {
  const bool code_shaped = is_identifier_like(term);
  std::vector<db::Node> definitions = db::find_name_matches(state.db, term);
  std::erase_if(definitions, [&](const db::Node& node) {
    return state.seen.contains(node.id) || (!code_shaped && is_doc_node_type(node.type));
  });
  if (definitions.empty()) return;

  const std::string lowered = text::to_lower(term);
  const std::vector<std::string> term_words = identifier_subwords(term);
  static const std::vector<std::string> kNone;
  const auto qualifiers_at = state.analysis.qualifiers_of.find(text::ascii_to_lower(term));
  const std::vector<std::string>& qualifiers =
      qualifiers_at == state.analysis.qualifiers_of.end() ? kNone : qualifiers_at->second;

  std::vector<ExactMatch> matches;
  for (db::Node& node : definitions) {
    ExactMatch match;
    match.qualifier_hit = qualifier_hit(node, qualifiers);
    match.matched_words = matched_words(node, state.analysis, lowered, term_words);
    match.exact_case = node.name == term;
    match.node = std::move(node);
    matches.push_back(std::move(match));
  }
  const auto best_key = std::max_element(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
                          return a.key() < b.key();
                        })->key();
  const auto [low, high] =
      std::minmax_element(matches.begin(), matches.end(),
                          [](const auto& a, const auto& b) { return a.distinction() < b.distinction(); });
  const bool distinguishable = low->distinction() < high->distinction();

  std::vector<db::Node> counted;
  for (const ExactMatch& match : matches) {
    if (!std::get<2>(best_key) || match.exact_case) counted.push_back(match.node);
  }
  const std::vector<std::string> all_labels = container_labels(counted);
  const auto total = static_cast<uint32_t>(all_labels.size());

  std::erase_if(matches, [&](const ExactMatch& match) { return match.key() != best_key; });
  const size_t best_group = matches.size();
  const size_t keep = code_shaped || distinguishable ? 3 : 2;
  if (matches.size() > kMaxDegreeReads) matches.resize(kMaxDegreeReads);
  for (ExactMatch& match : matches)
    std::tie(match.dependents, match.dependencies) = db::get_degree(state.db, match.node.id);
  std::stable_sort(matches.begin(), matches.end(),
                   [](const auto& a, const auto& b) { return a.dependents > b.dependents; });
  if (matches.size() > keep) matches.resize(keep);
  for (ExactMatch& match : matches) {
    if (auto full = db::get_node_by_id(state.db, match.node.id)) match.node = std::move(*full);
  }

  if (code_shaped && total >= 2 && (!distinguishable || best_group >= 2)) {
    Ambiguity ambiguity{.name = term,
                        .total = total,
                        .shown = static_cast<uint32_t>(container_labels(nodes_of(matches)).size())};
    const auto add_sample = [&](std::string label) {
      if (ambiguity.samples.size() >= kMaxSamples) return;
      if (std::find(ambiguity.samples.begin(), ambiguity.samples.end(), label) == ambiguity.samples.end()) {
        ambiguity.samples.push_back(std::move(label));
      }
    };
    for (const ExactMatch& match : matches) add_sample(container_label(match.node));
    for (const std::string& label : all_labels) add_sample(label);
    state.ambiguities.push_back(std::move(ambiguity));
  }

  for (ExactMatch& match : matches) {
    const ExactSignals signals{.code_shaped = code_shaped,
                               .distinguishable = distinguishable,
                               .total = total,
                               .qualifiers = &qualifiers,
                               .matched_words = std::move(match.matched_words),
                               .qualifier_hit = match.qualifier_hit};
    state.seen.insert(match.node.id);
    state.exact_ids.insert(match.node.id);
    state.hits.push_back(exact_name_hit(std::move(match.node), match.dependents, match.dependencies, term,
                                        signals, state.analysis.long_query));
  }
}

}  // namespace zarn::graph::query_engine
