#include "socket_server/query/capsule_merge.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "mcp/capsule/build.hpp"
#include "memory/rules.hpp"
#include "multi_repo/registry.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server::query::capsule_merge";

constexpr size_t kMergedSupporting = 10;
constexpr uint64_t kBytesPerToken = 4;
constexpr uint64_t kSupportingTokenWeight = 5;

namespace capsule = mcp::capsule;

struct Merged {
  std::vector<capsule::CapsulePivot> pivots;
  std::vector<capsule::CapsuleSupporting> supporting;
  std::vector<graph::query_engine::Ambiguity> ambiguities;
  uint64_t nodes_analyzed = 0;
  uint64_t query_time_ms = 0;
  std::vector<std::string> repos_queried;
};

Merged merge_capsules(const capsule::CapsuleRequest& request, const std::vector<ServedRepo>& selected,
                      const ConnectionState& state) {
  const int64_t now = time::unix_seconds(time::SystemClock::now());
  Merged merged;
  for (const ServedRepo& repo : selected) {
    capsule::ContextCapsule built;
    try {
      built = build_repo_capsule(state, repo, request, now);
    } catch (const std::exception& error) {
      log::warn(kLogTarget, "Capsule failed for repo {}: {}", repo.alias, error.what());
      continue;
    }
    merged.nodes_analyzed += built.graph_stats.nodes_analyzed;
    merged.query_time_ms += built.graph_stats.query_time_ms;
    merged.repos_queried.push_back(repo.alias);
    std::move(built.pivots.begin(), built.pivots.end(), std::back_inserter(merged.pivots));
    std::move(built.supporting.begin(), built.supporting.end(), std::back_inserter(merged.supporting));
    std::move(built.ambiguities.begin(), built.ambiguities.end(), std::back_inserter(merged.ambiguities));
  }
  return merged;
}

// The best pivots, in score order, until one does not fit; those after it are dropped too.
uint64_t pack_pivots(std::vector<capsule::CapsulePivot>& pivots, uint64_t budget) {
  std::stable_sort(pivots.begin(), pivots.end(),
                   [](const auto& a, const auto& b) { return a.relevance_score > b.relevance_score; });
  uint64_t used = 0;
  size_t kept = 0;
  for (; kept < pivots.size(); ++kept) {
    const uint64_t tokens = pivots[kept].content.size() / kBytesPerToken;
    if (used + tokens > budget) break;
    used += tokens;
  }
  pivots.resize(kept);
  return used;
}

// The first item of each file, at most ten.
void keep_distinct_files(std::vector<capsule::CapsuleSupporting>& items) {
  std::set<std::string> files;
  std::vector<capsule::CapsuleSupporting> kept;
  for (capsule::CapsuleSupporting& item : items) {
    if (kept.size() == kMergedSupporting) break;
    if (files.insert(item.file_path).second) kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

Json shortest_or_null(float value) {
  return std::isfinite(value) ? Json(std::stod(fmt::format("{}", value))) : Json(nullptr);
}

Json token_budget(const Merged& merged, uint64_t budget, uint64_t used) {
  uint64_t supporting_tokens = 0;
  for (const capsule::CapsuleSupporting& item : merged.supporting) supporting_tokens += item.token_count;
  const uint64_t whole = used + kSupportingTokenWeight * supporting_tokens;
  const uint64_t saved = whole > used ? whole - used : 0;
  const float pct = whole == 0 ? 0.0f : static_cast<float>(saved) / static_cast<float>(whole) * 100.0f;
  return Json{{"total", budget}, {"used", used}, {"saved", saved}, {"saving_pct", shortest_or_null(pct)}};
}

// The rules of the kept pivots' folders in the primary index; null without any or when they cannot be read.
Json merged_rules(const std::vector<capsule::CapsulePivot>& pivots, const ConnectionState& state) {
  std::vector<std::string> scopes;
  for (const capsule::CapsulePivot& pivot : pivots) {
    const size_t slash = pivot.file_path.rfind('/');
    if (slash != std::string::npos) scopes.push_back(pivot.file_path.substr(0, slash));
  }
  try {
    const std::vector<memory::ProjectRule> rules =
        memory::active_rules_for_scope(*state.primary().db, scopes);
    if (rules.empty()) return nullptr;
    Json out = Json::array();
    for (const memory::ProjectRule& rule : rules) out.push_back(capsule::to_value(rule));
    return out;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Up to three links of each queried repository, after the kept supporting items and outside their limit;
// a link to a repository and item already added adds nothing but still counts.
void add_cross_repo_links(Merged& merged, const ConnectionState& state) {
  constexpr size_t kLinksPerRepo = 3;
  constexpr uint64_t kLinkTokens = 20;
  if (merged.repos_queried.size() < 2 || !state.registry || !state.workspace_id) return;
  std::set<std::string> seen;
  for (const std::string& alias : merged.repos_queried) {
    std::vector<multi_repo::CrossRepoEdge> edges;
    try {
      edges = multi_repo::cross_repo_edges_for_repo(*state.registry, *state.workspace_id, alias);
    } catch (const std::exception&) {
      continue;
    }
    if (edges.size() > kLinksPerRepo) edges.resize(kLinksPerRepo);
    for (const multi_repo::CrossRepoEdge& edge : edges) {
      const std::string& other = edge.source_repo == alias ? edge.target_repo : edge.source_repo;
      if (!seen.insert(other + "::" + edge.source_fqn).second) continue;
      merged.supporting.push_back(capsule::CapsuleSupporting{
          .repo = other,
          .file_path = edge.source_fqn,
          .skeleton = fmt::format("[{} → {}] {} (confidence: {:.0f}%)", edge.source_repo, edge.target_repo,
                                  edge.edge_type, edge.confidence * 100),
          .relationship = fmt::format("CROSS_REPO_LINK ({})", edge.edge_type),
          .cross_repo = true,
          .token_count = kLinkTokens});
    }
  }
}

template <typename T>
Json array_of(const std::vector<T>& items) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(capsule::to_value(item));
  return out;
}

}  // namespace

capsule::ContextCapsule build_repo_capsule(const ConnectionState& state, const ServedRepo& repo,
                                           const capsule::CapsuleRequest& request, int64_t now) {
  const capsule::CapsuleContext context{
      .alias = repo.alias,
      .settings = std::make_shared<const graph::query_engine::QueryEngine>(
          graph::query_engine::QueryEngine{state.priority_paths, state.depriority_paths, repo.db}),
      .root = repo.root};
  return capsule::build_capsule(context, request, now);
}

Json build_capsule_response(const capsule::CapsuleRequest& request, const std::vector<ServedRepo>& selected,
                            const ConnectionState& state) {
  const uint64_t budget = request.max_tokens.value_or(capsule::kDefaultMaxTokens);
  Merged merged = merge_capsules(request, selected, state);
  const uint64_t used = pack_pivots(merged.pivots, budget);
  keep_distinct_files(merged.supporting);
  add_cross_repo_links(merged, state);
  Json rules = merged_rules(merged.pivots, state);
  return Json{{"pivots", array_of(merged.pivots)},
              {"supporting", array_of(merged.supporting)},
              {"ambiguities", array_of(merged.ambiguities)},
              {"token_budget", token_budget(merged, budget, used)},
              {"graph_stats",
               {{"nodes_analyzed", merged.nodes_analyzed},
                {"edges_traversed", 0},
                {"repos_queried", merged.repos_queried},
                {"query_time_ms", merged.query_time_ms}}},
              {"rules", std::move(rules)}};
}

Json pivot_files_of_result(const Json* capsule) {
  if (capsule == nullptr) return nullptr;
  Json out = Json::array();
  if (!capsule->is_object() || !capsule->contains("pivots") || !(*capsule)["pivots"].is_array()) return out;
  constexpr size_t kSummarisedPivots = 6;
  const Json& pivots = (*capsule)["pivots"];
  for (size_t i = 0; i < std::min(pivots.size(), kSummarisedPivots); ++i) {
    const Json& pivot = pivots[i];
    const auto member = [&](const char* key) {
      return pivot.is_object() && pivot.contains(key) ? pivot[key] : Json(nullptr);
    };
    out.push_back(
        Json{{"file", member("file_path")}, {"score", member("relevance_score")}, {"why", member("why")}});
  }
  return out;
}

}  // namespace zarn::socket_server
