#include <chrono>

#include "base/error.hpp"
#include "base/json.hpp"
#include "graph/query_engine/task_text.hpp"
#include "llm/worker.hpp"
#include "socket_server/query/capsule_merge.hpp"
#include "socket_server/query/keywords.hpp"
#include "socket_server/query/names_like.hpp"
#include "socket_server/repos.hpp"

namespace zarn::socket_server {
namespace {

// The expansion's two capsules are small: it is a diagnostic, meant to be read side by side.
constexpr uint64_t kExpansionBudget = 1800;
constexpr std::string_view kExpansionDetail = "minimal";
constexpr std::string_view kExpansionProse = "lite";
constexpr std::chrono::seconds kModelTermsDeadline{5};

// What the model would add to the query; reported only, never searched with.
Json model_terms(const ConnectionState& state, std::string_view query) {
  if (!state.llm) return nullptr;
  const std::string_view question = query.substr(0, query.find("\n\n"));
  std::optional<std::string> answer =
      prose_compress::llm::worker::ask_t5(*state.llm, std::string(question), kModelTermsDeadline);
  if (!answer) return nullptr;
  std::string filtered = new_answer_terms(*answer, query);
  return Json{{"raw", std::move(*answer)}, {"filtered", std::move(filtered)}};
}

}  // namespace

Json capsule_with_query_expansion(const ConnectionState& state, std::string_view query) {
  const std::vector<std::string> stems_raw = extract_keyword_stems(query);
  const NameClusters clusters = find_names_like(stems_raw, state);
  const std::optional<std::string> prf = suggest_names_like(query, state);
  std::vector<ServedRepo> selected;
  try {
    selected = repo_dbs_for_filter(state, std::nullopt);
  } catch (const Error& error) {
    return Json{{"error", error.message()}};
  }
  mcp::capsule::CapsuleRequest raw_request{.query = std::string(query),
                                           .max_tokens = kExpansionBudget,
                                           .skeleton_detail = std::string(kExpansionDetail),
                                           .prose_compression = std::string(kExpansionProse)};
  mcp::capsule::CapsuleRequest expanded_request = raw_request;
  if (prf) expanded_request.query = std::string(graph::query_engine::headline(query)) + " " + *prf;
  const Json raw = build_capsule_response(raw_request, selected, state);
  const Json expanded = build_capsule_response(expanded_request, selected, state);
  return Json{{"stems_raw", stems_raw},
              {"stems", clusters.stems},
              {"cluster_files", clusters.file_counts},
              {"prf_terms", prf ? Json(*prf) : Json(nullptr)},
              {"llm_terms", model_terms(state, query)},
              {"raw_pivots", pivot_files_of_result(&raw)},
              {"expanded_pivots", pivot_files_of_result(&expanded)}};
}

}  // namespace zarn::socket_server
