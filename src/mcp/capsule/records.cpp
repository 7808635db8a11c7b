#include "mcp/capsule/records.hpp"

#include <fmt/core.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/error.hpp"
#include "base/json.hpp"

namespace zarn::mcp::capsule {
namespace {

// A member that may be absent or null.
template <typename T>
std::optional<T> optional_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->get<T>();
}

// An unsigned member: the reader would wrap a negative number or cut a large one silently.
template <typename T>
std::optional<T> unsigned_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_number_unsigned() || found->get<uint64_t>() > std::numeric_limits<T>::max()) {
    throw Error::format("invalid value for `{}`: {}, expected a non-negative integer of at most {}", key,
                        found->dump(), std::numeric_limits<T>::max());
  }
  return found->get<T>();
}

Json finite_or_null(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}
// A 32-bit score in its shortest decimal form, so that 0.1f is written as 0.1.
Json finite_or_null(float value) {
  return std::isfinite(value) ? Json(std::stod(fmt::format("{}", value))) : Json(nullptr);
}

Json to_value(const memory::MemoryHit& hit) {
  return {{"id", hit.id},
          {"session_id", hit.session_id},
          {"content", hit.content},
          {"obs_type", hit.obs_type},
          {"why", hit.why},
          {"created_at", hit.created_at},
          {"score", finite_or_null(hit.score)},
          {"stale", hit.stale}};
}

}  // namespace

Json to_value(const graph::query_engine::Ambiguity& ambiguity) {
  return {{"name", ambiguity.name},
          {"total", ambiguity.total},
          {"shown", ambiguity.shown},
          {"samples", ambiguity.samples}};
}

// After the anonymous namespace, so that its lookup sees the public forms too.
template <typename T>
Json array_of(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(to_value(item));
  return array;
}

CapsuleRequest CapsuleRequest::deserialize(const Json& value) {
  try {
    if (!value.is_object()) throw Error("invalid type: expected a capsule request object");
    CapsuleRequest request{.query = json::required(value, "query").get<std::string>()};
    request.repos = optional_member<std::vector<std::string>>(value, "repos");
    request.max_tokens = unsigned_member<uint64_t>(value, "max_tokens");
    request.pivot_depth = unsigned_member<uint32_t>(value, "pivot_depth");
    request.include_tests = optional_member<bool>(value, "include_tests").value_or(false);
    if (auto detail = optional_member<std::string>(value, "skeleton_detail")) {
      request.skeleton_detail = std::move(*detail);
    }
    request.session_id = optional_member<std::string>(value, "session_id");
    request.prose_compression = optional_member<std::string>(value, "prose_compression");
    request.expansion_terms = optional_member<std::vector<std::string>>(value, "expansion_terms")
                                  .value_or(std::vector<std::string>{});
    return request;
  } catch (const Json::exception& e) {
    throw Error(e.what());
  }
}

Json to_value(const CapsulePivot& pivot) {
  return {{"repo", pivot.repo},
          {"file_path", pivot.file_path},
          {"start_line", pivot.start_line},
          {"end_line", pivot.end_line},
          {"content", pivot.content},
          {"why", pivot.why},
          {"relevance_score", finite_or_null(pivot.relevance_score)}};
}

Json to_value(const CapsuleSupporting& item) {
  return {{"repo", item.repo},
          {"file_path", item.file_path},
          {"skeleton", item.skeleton},
          {"relationship", item.relationship},
          {"cross_repo", item.cross_repo},
          {"token_count", item.token_count}};
}

Json to_value(const memory::ProjectRule& rule) {
  return {{"rule_text", rule.rule_text},
          {"confidence", finite_or_null(rule.confidence)},
          {"scope", rule.scope_pattern}};
}

Json ContextCapsule::to_value() const {
  const TokenBudget& budget = token_budget;
  return {{"pivots", array_of(pivots)},
          {"supporting", array_of(supporting)},
          {"memories", array_of(memories)},
          {"rules", array_of(rules)},
          {"token_budget",
           {{"total", budget.total},
            {"used", budget.used},
            {"saved", budget.saved},
            {"saving_pct", finite_or_null(budget.saving_pct)}}},
          {"graph_stats",
           {{"nodes_analyzed", graph_stats.nodes_analyzed},
            {"edges_traversed", graph_stats.edges_traversed},
            {"repos_queried", graph_stats.repos_queried},
            {"query_time_ms", graph_stats.query_time_ms}}},
          {"feedback_hint", feedback_hint ? Json(*feedback_hint) : Json(nullptr)},
          {"ambiguities", array_of(ambiguities)},
          {"intent", intent}};
}

}  // namespace zarn::mcp::capsule
