#include <algorithm>

#include "base/error.hpp"
#include "mcp/pipeline/steps.hpp"
#include "memory/observations.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr size_t kMemoryLimit = 10;
constexpr uint32_t kMemoryDays = 30;
constexpr uint64_t kHitOverheadTokens = 5;

const memory::MemorySearchOptions kMemoryOptions{std::nullopt, kMemoryDays, true};

}  // namespace

std::vector<memory::MemoryHit> find_memories(const db::GraphDb& db, std::string_view task,
                                             const std::vector<CodePivot>& pivots, uint64_t max_tokens,
                                             int64_t now) {
  std::vector<std::string> context_ids;
  for (const CodePivot& pivot : pivots) context_ids.push_back(pivot.node.file_path);
  auto hits = memory::search_observations(db, task, context_ids, kMemoryOptions, kMemoryLimit, now);
  if (hits.empty()) {
    // The search needs every word of its question; a pivot's name alone often finds what the task did not.
    for (const CodePivot& pivot : pivots) {
      for (auto& hit :
           memory::search_observations(db, pivot.node.name, context_ids, kMemoryOptions, kMemoryLimit, now)) {
        const bool seen =
            std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return h.id == hit.id; });
        if (!seen) hits.push_back(std::move(hit));
      }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (hits.size() > kMemoryLimit) hits.resize(kMemoryLimit);
  }
  std::vector<memory::MemoryHit> kept;
  uint64_t used = 0;
  for (auto& hit : hits) {
    const uint64_t cost = hit.content.size() / 4 + kHitOverheadTokens;
    if (used + cost > max_tokens) break;
    used += cost;
    kept.push_back(std::move(hit));
  }
  return kept;
}

int64_t save_observation(const db::GraphDb& db, const std::optional<std::string>& session_id,
                         std::string_view content, const std::vector<std::string>& file_paths, int64_t now) {
  if (!session_id) throw Error("no session to save the observation in");
  return memory::insert_observation(db, {.session_id = *session_id,
                                         .type = "user_insight",
                                         .content = std::string(content),
                                         .file_paths = file_paths,
                                         .created_at = now});
}

}  // namespace zarn::mcp::pipeline
