#pragma once
// The score and reason of each kind of hit. One scale: an exact symbol match scores about 60, a name that
// contains a term about 50, a symbol of a file the question names 3.5 to 4.65, and a full-text match a
// weighted sum of its signals. Arithmetic is in `float`, sums in the order written. For the search's own
// files; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "graph/query_engine/scored_node.hpp"

namespace zarn::graph::query_engine {

inline constexpr float kQuotesQuestionFactor = 0.15f;

// What the exact-name pool knows about a term and one of its definitions.
struct ExactSignals {
  bool code_shaped = false;
  bool distinguishable = false;
  uint32_t total = 0;
  const std::vector<std::string>* qualifiers = nullptr;
  std::vector<std::string> matched_words;
  bool qualifier_hit = false;
};

// min((2 × dependents + dependencies) / 75, 1) × 0.25.
float degree_term(int64_t dependents, int64_t dependencies);
// min(lines / 100, 1) × weight.
float body_term(const db::Node& node, float weight);

// `path` as the question wrote it.
ScoredNode file_path_hit(db::Node node, int64_t dependents, int64_t dependencies, double churn,
                         std::string_view path);
ScoredNode exact_name_hit(db::Node node, int64_t dependents, int64_t dependencies, const std::string& term,
                          const ExactSignals& signals, bool long_query);
ScoredNode name_contains_hit(db::Node node, int64_t dependents, int64_t dependencies,
                             const std::string& term);

// The path terms of a full-text hit: +0.4 under a priority prefix, else -0.3 under a depriority prefix.
float path_term(std::string_view path, const std::vector<std::string>& priority,
                const std::vector<std::string>& depriority);
// 0.15 for specification, plan, task and read-me files and decision records.
float documentation_term(std::string_view path);

}  // namespace zarn::graph::query_engine
