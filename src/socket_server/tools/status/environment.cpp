#include <algorithm>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "config/llm_config.hpp"
#include "config/llm_reason.hpp"
#include "indexer/coverage.hpp"
#include "llm/worker.hpp"
#include "mcp/pipeline/notes.hpp"
#include "platform/fs.hpp"
#include "socket_server/bookkeeping/activity.hpp"
#include "socket_server/tools/status/sections.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::socket_server::tools::status {
namespace {

constexpr size_t kListedSessions = 32;
constexpr size_t kSessionIdChars = 8;
constexpr size_t kSkippedExamples = 3;
constexpr size_t kMaxRegistryBytes = 4 * 1024 * 1024;
constexpr std::string_view kModelLoading =
    "the model is still loading — this daemon is finishing its startup";

bool model_configured_but_inactive() {
  const config::LlmConfig config = config::load_llm_config();
  return config.enabled && !config.model_path.empty() && utils::path_exists(config.model_path);
}

}  // namespace

void add_model_fields(Json& report, const ConnectionState& state, bool healthy_marker) {
  if (state.llm) {
    report["compression"] = "llm";
    report["llm_mode"] = state.llm->model_name;
    report["llm_inference"] = state.llm->accelerated ? "gpu" : "cpu";
    report["llm_configured_but_inactive"] = false;
    report["llm_inactive_reason"] = nullptr;
    return;
  }
  report["compression"] = "rule";
  report["llm_mode"] = nullptr;
  report["llm_inference"] = nullptr;
  report["llm_configured_but_inactive"] = model_configured_but_inactive();
  if (std::optional<std::string> reason = config::llm_unavailable_reason()) {
    report["llm_inactive_reason"] = std::move(*reason);
  } else {
    report["llm_inactive_reason"] = healthy_marker ? Json(nullptr) : Json(kModelLoading);
  }
}

Json other_daemons(const fs::path& workspace_root) {
  Json daemons = Json::array();
  const std::optional<fs::path> home = utils::home_dir();
  if (!home) return daemons;
  std::optional<Json> registry;
  try {
    const std::optional<std::string> text =
        platform::read_file(*home / ".zarn" / "daemons.json", kMaxRegistryBytes);
    if (text) registry = json::try_parse(*text);
  } catch (const Error&) {
    return daemons;
  }
  if (!registry || !registry->is_object()) return daemons;
  const std::string own = utils::path_key(workspace_root);
  for (const auto& [root, socket] : registry->items()) {
    if (root != own) daemons.push_back(Json{{"root", root}, {"socket", socket}});
  }
  return daemons;
}

Json active_sessions(std::chrono::steady_clock::time_point now) {
  const std::map<std::string, SessionActivity> table = session_activity(now);
  std::vector<std::pair<std::string, SessionActivity>> sessions(table.begin(), table.end());
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const auto& a, const auto& b) { return a.second.last_seen > b.second.last_seen; });
  if (sessions.size() > kListedSessions) sessions.resize(kListedSessions);
  Json list = Json::array();
  for (const auto& [id, activity] : sessions) {
    const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - activity.last_seen).count();
    list.push_back(Json{{"session", text::truncate_chars(id, kSessionIdChars)},
                        {"pipeline_calls", activity.pipeline_calls},
                        {"skeleton_calls", activity.skeleton_calls},
                        {"other_calls", activity.other_calls},
                        {"idle_s", std::max<int64_t>(idle, 0)}});
  }
  return list;
}

Json coverage_section(const fs::path& root) {
  Json unparsed = Json::array();
  for (const mcp::pipeline::UnparsedGroup& group : mcp::pipeline::unparsed_code_files(root)) {
    unparsed.push_back(Json{{"ext", group.extension}, {"count", group.count}});
  }
  const indexer::incremental::CoverageSummary coverage =
      indexer::incremental::read_coverage(root).value_or(indexer::incremental::CoverageSummary{});
  Json examples = Json::array();
  for (size_t i = 0; i < std::min(coverage.oversized.size(), kSkippedExamples); ++i) {
    examples.push_back(coverage.oversized[i]);
  }
  return Json{{"unparsed_code_files", std::move(unparsed)},
              {"max_file_size_kb", coverage.max_file_size_kb},
              {"skipped_oversized", coverage.skipped_oversized},
              {"skipped_minified", coverage.skipped_minified},
              {"skipped_examples", std::move(examples)}};
}

}  // namespace zarn::socket_server::tools::status
