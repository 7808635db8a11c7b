// What agent memory and the project's rules add to a capsule: the observations that bear on the question
// and on the pivots' files, and the active rules of the pivots' folders.

#include <algorithm>
#include <map>

#include "base/error.hpp"
#include "base/log.hpp"
#include "mcp/capsule/parts.hpp"

namespace zarn::mcp::capsule::detail {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::capsule";
constexpr uint32_t kMemoryDays = 30;
constexpr size_t kMemoryLimit = 5;
constexpr uint64_t kRuleOverhead = 5;
constexpr size_t kShortRuleBytes = 4;

std::vector<memory::MemoryHit> search(const Build& build, std::string_view query,
                                      const std::vector<std::string>& files, int64_t now) {
  const memory::MemorySearchOptions options{.time_range_days = kMemoryDays, .include_stale = true};
  return memory::search_observations(*build.engine().db, query, files, options, kMemoryLimit, now);
}

}  // namespace

uint64_t rule_tokens(const memory::ProjectRule& rule) {
  return rule.rule_text.size() / 4 + kRuleOverhead + (rule.rule_text.size() < kShortRuleBytes ? 1 : 0);
}

std::vector<memory::MemoryHit> recall_memories(const Build& build, const std::vector<CapsulePivot>& pivots,
                                               Allowance& allowance, int64_t now) {
  std::vector<std::string> files;
  for (const CapsulePivot& pivot : pivots) files.push_back(pivot.file_path);
  std::vector<memory::MemoryHit> hits;
  try {
    hits = search(build, build.request.query, files, now);
    // Memory search wants every word of its query: a long task finds nothing, so ask by each pivot's name
    // and keep the best of each observation.
    if (hits.empty()) {
      std::map<int64_t, memory::MemoryHit> best;
      for (const CapsulePivot& pivot : pivots) {
        for (memory::MemoryHit& hit : search(build, pivot.node.name, files, now)) {
          auto [at, added] = best.try_emplace(hit.id, hit);
          if (!added && hit.score > at->second.score) at->second = std::move(hit);
        }
      }
      for (auto& [id, hit] : best) hits.push_back(std::move(hit));
      std::stable_sort(hits.begin(), hits.end(), [](const memory::MemoryHit& a, const memory::MemoryHit& b) {
        return a.score > b.score;
      });
      if (hits.size() > kMemoryLimit) hits.resize(kMemoryLimit);
    }
  } catch (const Error& e) {
    log::warn(kLogTarget, "Memory search failed: {}", e.message());
    return {};
  }
  std::vector<memory::MemoryHit> kept;
  for (memory::MemoryHit& hit : hits) {
    hit.content = build.prose_text(hit.content);
    if (allowance.take(tokens_of(hit.content))) kept.push_back(std::move(hit));
  }
  return kept;
}

std::vector<memory::ProjectRule> applicable_rules(const Build& build, const std::vector<CapsulePivot>& pivots,
                                                  Allowance& allowance) {
  std::vector<std::string> scopes;
  for (const CapsulePivot& pivot : pivots) {
    const size_t slash = pivot.file_path.rfind('/');
    if (slash != std::string::npos) scopes.push_back(pivot.file_path.substr(0, slash));
  }
  if (scopes.empty()) return {};
  std::vector<memory::ProjectRule> rules;
  try {
    rules = memory::active_rules_for_scope(*build.engine().db, scopes);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Project rules not read: {}", e.message());
    return {};
  }
  std::erase_if(rules, [&](const memory::ProjectRule& rule) { return !allowance.take(rule_tokens(rule)); });
  return rules;
}

}  // namespace zarn::mcp::capsule::detail
