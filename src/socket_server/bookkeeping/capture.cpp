#include <fmt/core.h>

#include <array>

#include "base/json.hpp"
#include "base/text.hpp"
#include "memory/capture_targets.hpp"
#include "shield/mask.hpp"
#include "socket_server/bookkeeping/traces.hpp"

namespace zarn::socket_server {
namespace {

constexpr size_t kSummaryBytes = 200;
constexpr size_t kQueryBytes = 80;
constexpr size_t kSymbolBytes = 100;
constexpr size_t kFlowEndBytes = 60;
constexpr uint64_t kDefaultImpactDepth = 5;

const std::string* text_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// An agent's own text, masked first so that a cut never leaves part of a secret in the clear.
std::string masked_cut(const Json& params, std::string_view key, size_t bytes) {
  const std::string* text = text_member(params, key);
  if (!text) return {};
  return std::string(text::truncate_bytes(shield::mask_secrets(*text), bytes));
}

// A count that is a whole number of either JSON sign, as the results write their counts signed; the
// fallback for anything else, a negative number included.
uint64_t unsigned_or(const Json& object, std::string_view key, uint64_t fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return fallback;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

const Json& array_member(const Json& object, std::string_view key) {
  static const Json kEmpty = Json::array();
  if (!object.is_object()) return kEmpty;
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : kEmpty;
}

std::string repo_of(const Json& element) {
  return json::text_or(element, "repo", "primary");
}

Capture pipeline_capture(const Json& params, const Json& result) {
  Capture capture;
  capture.content = fmt::format("pipeline[{}]: {}", json::text_or(result, "intent", "read"),
                                masked_cut(params, "task", kQueryBytes));
  std::vector<std::string> labels;
  for (const Json& pivot : array_member(result, "pivots")) {
    if (const std::string* fqn = text_member(pivot, "fqn")) {
      auto score = pivot.is_object() ? pivot.find("score") : pivot.end();
      double value =
          pivot.is_object() && score != pivot.end() && score->is_number() ? score->get<double>() : 0;
      labels.push_back(fmt::format("{} ({:.1f})", memory::symbol_short_name(*fqn), value));
      capture.node_links.emplace_back(*fqn, repo_of(pivot));
    }
    if (const std::string* file = text_member(pivot, "file_path")) {
      capture.file_paths.push_back(repo_of(pivot) + "::" + *file);
    }
  }
  if (!labels.empty()) capture.content += "\n  pivots: " + join(labels);
  if (const std::string* impact = text_member(result, "impact_oneliner"); impact && !impact->empty()) {
    capture.content += "\n  impact: " + *impact;
  }
  capture.content += fmt::format("\n  steps: {}/{}", unsigned_or(result, "steps_executed", 0),
                                 unsigned_or(result, "steps_total", 0));
  if (auto summary = result.find("impact_summary"); summary != result.end() && summary->is_object()) {
    for (const auto& [name, entry] : summary->items()) {
      if (const std::string* file = text_member(entry, "file_path")) {
        capture.file_paths.push_back(repo_of(entry) + "::" + *file);
      }
      capture.node_links.emplace_back(name, repo_of(entry));
    }
  }
  return capture;
}

Capture capsule_capture(const Json& params, const Json& result) {
  Capture capture;
  std::vector<std::string> names;
  const Json& pivots = array_member(result, "pivots");
  for (const Json& pivot : pivots) {
    if (const std::string* file = text_member(pivot, "file_path")) {
      if (names.size() < 3) names.push_back(memory::symbol_short_name(*file));
      capture.file_paths.push_back(repo_of(pivot) + "::" + *file);
      capture.node_links.emplace_back(*file, repo_of(pivot));
    }
  }
  capture.content = fmt::format("capsule[{}]: {} ({} pivots: {})", json::text_or(result, "intent", "read"),
                                masked_cut(params, "query", kQueryBytes), pivots.size(), join(names));
  return capture;
}

Capture skeleton_capture(const Json& params) {
  Capture capture;
  for (const Json& file : array_member(params, "files")) {
    if (file.is_string()) capture.file_paths.push_back(file.get<std::string>());
    if (const std::string* path = text_member(file, "path")) capture.file_paths.push_back(*path);
  }
  capture.content = "skeleton: " + join(capture.file_paths);
  return capture;
}

}  // namespace

std::optional<Capture> capture_call(std::string_view tool, const Json& params, const Json& result) {
  if (tool == "run_pipeline") return pipeline_capture(params, result);
  if (tool == "get_context_capsule") return capsule_capture(params, result);
  if (tool == "get_skeleton") return skeleton_capture(params);
  if (tool == "get_impact_graph") {
    return Capture{fmt::format("impact: {} (depth {})", masked_cut(params, "symbol_fqn", kSymbolBytes),
                               unsigned_or(params, "depth", kDefaultImpactDepth)),
                   {},
                   {}};
  }
  if (tool == "search_logic_flow") {
    return Capture{fmt::format("flow: {} -> {}", masked_cut(params, "start", kFlowEndBytes),
                               masked_cut(params, "end", kFlowEndBytes)),
                   {},
                   {}};
  }
  if (tool == "search_memory") {
    return Capture{"memory_search: " + masked_cut(params, "query", kSymbolBytes), {}, {}};
  }
  return std::nullopt;
}

std::string result_summary(const Json& result) {
  if (const std::string* late = text_member(result, "late")) return *late;
  return std::string(text::truncate_bytes(shield::mask_secrets(json::compact(result)), kSummaryBytes));
}

}  // namespace zarn::socket_server
