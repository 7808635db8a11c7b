#include "graph/query_engine/search/scoring.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "graph/query_engine/search/rank_weights.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr float kExactBase = 60.0f;
constexpr float kContainsBase = 50.0f;
constexpr float kLongNotCodeShaped = 0.5f;
constexpr float kDistinguishableBonus = 0.5f;
constexpr float kExportedPathBase = 4.0f;
constexpr float kPathBase = 3.5f;
constexpr double kPathChurnWeight = 0.35;
constexpr double kHighPathChurn = 0.3;

constexpr std::array<std::string_view, 7> kContainerTypes = {"impl",   "enum",   "class",    "struct",
                                                             "module", "object", "interface"};
constexpr std::array<std::string_view, 4> kDocFileNames = {"spec.md", "plan.md", "tasks.md", "readme.md"};
constexpr std::array<std::string_view, 2> kDocFolders = {"docs/adr/", "docs/rfcs/"};

std::string display_name(const db::Node& node, const std::string& term) {
  const bool same = node.name.size() == term.size() && text::equals_ignore_ascii_case(node.name, term);
  return same ? node.name : term;
}

std::string definitions_suffix(const std::string& term, const ExactSignals& signals) {
  if (signals.total < 2) return "";
  if (signals.qualifier_hit) {
    const std::string qualifier =
        signals.qualifiers && !signals.qualifiers->empty() ? signals.qualifiers->front() : "";
    return fmt::format(" - 1 of {} definitions, qualified as {}.{}", signals.total, qualifier, term);
  }
  if (!signals.matched_words.empty()) {
    return fmt::format(" - 1 of {} definitions, matched by {}", signals.total,
                       text::join(signals.matched_words, " "));
  }
  return fmt::format(" - 1 of {} definitions, the question did not say which", signals.total);
}

}  // namespace

float degree_term(int64_t dependents, int64_t dependencies) {
  return std::min(static_cast<float>(2 * dependents + dependencies) / 75.0f, 1.0f) * 0.25f;
}

float body_term(const db::Node& node, float weight) {
  const uint32_t lines = node.end_line >= node.start_line ? node.end_line - node.start_line : 0;
  return std::min(static_cast<float>(lines) / 100.0f, 1.0f) * weight;
}

ScoredNode file_path_hit(db::Node node, int64_t dependents, int64_t dependencies, double churn,
                         std::string_view path) {
  const float base = node.is_exported ? kExportedPathBase : kPathBase;
  const float degree = std::min(static_cast<float>(dependents + dependencies) / 50.0f, 1.0f) * 0.3f;
  const float score = static_cast<float>(churn * kPathChurnWeight) + (base + degree);
  std::string reason = fmt::format("file path mentioned in query (\"{}\")", path);
  if (node.is_exported) reason += ", exported symbol";
  if (churn > kHighPathChurn) reason += fmt::format(", high churn ({:.0f}%)", churn * 100.0);
  return ScoredNode{std::move(node), std::move(reason), dependents, dependencies, score};
}

ScoredNode exact_name_hit(db::Node node, int64_t dependents, int64_t dependencies, const std::string& term,
                          const ExactSignals& signals, bool long_query) {
  float c = 1.0f;
  if (long_query && !signals.code_shaped) c = kLongNotCodeShaped;
  if (long_query &&
      std::find(kContainerTypes.begin(), kContainerTypes.end(), node.type) != kContainerTypes.end()) {
    c *= env_weight("ZARN_RANK_CONTAINER", kDefaultContainerFactor);
  }
  const float body = body_term(node, env_weight("ZARN_RANK_BODY", kDefaultBodyWeight));
  const float bonus = signals.distinguishable ? kDistinguishableBonus : 0.0f;
  const float score = ((body + kExactBase * c) + degree_term(dependents, dependencies)) + bonus;
  std::string reason =
      fmt::format("exact symbol match (\"{}\"), {} dependents", display_name(node, term), dependents) +
      definitions_suffix(term, signals);
  return ScoredNode{std::move(node), std::move(reason), dependents, dependencies, score};
}

ScoredNode name_contains_hit(db::Node node, int64_t dependents, int64_t dependencies,
                             const std::string& term) {
  const float score =
      degree_term(dependents, dependencies) + (body_term(node, rank_body_weight()) + kContainsBase);
  std::string reason = fmt::format("name contains \"{}\", {} dependents", term, dependents);
  return ScoredNode{std::move(node), std::move(reason), dependents, dependencies, score};
}

float path_term(std::string_view path, const std::vector<std::string>& priority,
                const std::vector<std::string>& depriority) {
  const auto under = [&](const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return path.starts_with(p); });
  };
  if (under(priority)) return 0.4f;
  if (under(depriority)) return -0.3f;
  return 0.0f;
}

float documentation_term(std::string_view path) {
  const std::string lowered = text::to_lower(text::replace_all(path, "\\", "/"));
  const std::string_view view = lowered;
  const std::string_view name =
      view.substr(view.rfind('/') == std::string_view::npos ? 0 : view.rfind('/') + 1);
  if (std::find(kDocFileNames.begin(), kDocFileNames.end(), name) != kDocFileNames.end()) return 0.15f;
  for (std::string_view folder : kDocFolders) {
    if (view.starts_with(folder) || view.find(std::string("/").append(folder)) != std::string_view::npos) {
      return 0.15f;
    }
  }
  return 0.0f;
}

}  // namespace zarn::graph::query_engine
