#include <array>

#include "base/json.hpp"
#include "socket_server/bookkeeping/traces.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLongTip =
    "\n\n---\n**zarn memory tip**: Use `save_observation` to persist important decisions or insights you "
    "discover during this session. Link observations to code symbols (FQNs) so they auto-surface in future "
    "`get_context_capsule` calls and get flagged stale when code changes. Example: after deciding on an "
    "approach, save it so future sessions remember why.";
constexpr std::string_view kShortTip = "\n\n_Tip: `save_observation` persists insights across sessions._";
constexpr int64_t kLongTipCalls = 2;
constexpr int64_t kShortTipEvery = 5;

constexpr std::array<std::string_view, 5> kTipExempt{"index_status", "search_memory", "workspace_setup",
                                                     "save_observation", "get_session_context"};

}  // namespace

std::optional<std::string_view> choose_tip(std::optional<int64_t> tool_call_count) {
  if (!tool_call_count || *tool_call_count < kLongTipCalls) return kLongTip;
  if (*tool_call_count % kShortTipEvery == 0) return kShortTip;
  return std::nullopt;
}

void apply_tip(Json& result, std::string_view tip) {
  if (result.is_string()) result.get_ref<std::string&>() += tip;
  if (result.is_object()) result["_nudge"] = tip;
}

void remove_tip(Json& result) {
  if (result.is_object()) result.erase("_nudge");
  if (!result.is_string()) return;
  std::string& text = result.get_ref<std::string&>();
  for (std::string_view tip : {kLongTip, kShortTip}) {
    if (text.ends_with(tip)) text.resize(text.size() - tip.size());
  }
}

bool tip_exempt(std::string_view tool) {
  for (std::string_view exempt : kTipExempt) {
    if (exempt == tool) return true;
  }
  return false;
}

}  // namespace zarn::socket_server
