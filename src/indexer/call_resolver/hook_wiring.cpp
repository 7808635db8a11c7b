// PHP hooks: a callback registered for a named hook is reached from the code that registers it and from
// every place that fires the hook, in any PHP file of the repository.

#include <map>
#include <unordered_map>

#include "base/log.hpp"
#include "base/regex.hpp"
#include "db/graph_db/edges.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "indexer/call_resolver/markup_text.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr float kRegistrationConfidence = 0.7f;
constexpr float kFiringConfidence = 0.5f;
// A hook with more callbacks than this is fired too generically to say which one runs.
constexpr size_t kMaxCallbacksPerHook = 12;

struct HookPatterns {
  // Hook name, then the callback: a quoted name, or the method of an array($object, 'name') or [$object,
  // 'name'] pair.
  Regex registration{
      R"re((?:add_action|add_filter|add_shortcode|register_activation_hook|register_deactivation_hook|register_uninstall_hook)\s*\(\s*['"]([^'"]+)['"]\s*,\s*(?:(?:array\s*\(|\[)\s*[^,\]()]+,\s*)?['"]([A-Za-z_][\w:\\]*)['"])re"};
  Regex firing{
      R"re((?:do_action|do_action_ref_array|apply_filters|apply_filters_ref_array)\s*\(\s*['"]([^'"]+)['"])re"};
};

const HookPatterns& patterns() {
  static const HookPatterns compiled;
  return compiled;
}

struct HookFiringSite {
  std::string hook;
  std::string_view node_id;
  uint32_t line;
};

using NodeList = std::vector<const db::Node*>;

// The callback's node: the first of its name in the registering file, else the only one anywhere.
const db::Node* callback_node(std::string_view name, const NodeList& file_nodes,
                              const std::unordered_map<std::string_view, NodeList>& nodes_by_name) {
  for (const db::Node* node : file_nodes) {
    if (node->name == name) return node;
  }
  const auto found = nodes_by_name.find(name);
  return found != nodes_by_name.end() && found->second.size() == 1 ? found->second.front() : nullptr;
}

db::Edge hook_edge(std::string_view source, std::string_view target, uint32_t line, float confidence) {
  return {.source_id = std::string(source),
          .target_id = std::string(target),
          .type = std::string(kCallsEdge),
          .call_site_line = line,
          .confidence = confidence};
}

}  // namespace

size_t CallResolver::resolve_hook_wiring(const fs::path& root) {
  // By path, so that registrations, and so the firing edges, come in the same order on every run.
  std::map<std::string_view, NodeList> php_files;
  std::unordered_map<std::string_view, NodeList> nodes_by_name;
  for (const db::Node& node : callables()) {
    nodes_by_name[node.name].push_back(&node);
    if (is_php_source(node.file_path)) php_files[node.file_path].push_back(&node);
  }
  if (php_files.empty()) return 0;
  for (auto& [path, nodes] : php_files) {
    std::ranges::stable_sort(nodes, {}, &db::Node::start_line);
  }

  std::vector<HookFiringSite> firing_sites;
  std::unordered_map<std::string, std::vector<std::string_view>> hook_callbacks;
  std::vector<db::Edge> candidates;
  for (const auto& [path, nodes] : php_files) {
    const std::optional<std::string> text = read_source_text(root / path);
    if (!text) continue;
    LineCounter firing_lines(*text, 1);
    for (const Regex::Match& m : patterns().firing.find_all(*text)) {
      const uint32_t line = firing_lines.at(m.groups[0]->start);
      firing_sites.push_back(
          {std::string(m.groups[0]->in(*text)), find_enclosing_node(nodes, line)->id, line});
    }
    LineCounter registration_lines(*text, 1);
    for (const Regex::Match& m : patterns().registration.find_all(*text)) {
      const uint32_t line = registration_lines.at(m.groups[1]->start);
      const db::Node* callback =
          callback_node(rsplit_path_segment(m.groups[1]->in(*text)), nodes, nodes_by_name);
      if (!callback) continue;
      hook_callbacks[std::string(m.groups[0]->in(*text))].push_back(callback->id);
      if (const db::Node* registering = find_enclosing_node(nodes, line, callback->id)) {
        candidates.push_back(hook_edge(registering->id, callback->id, line, kRegistrationConfidence));
      }
    }
  }
  for (const HookFiringSite& site : firing_sites) {
    const auto callbacks = hook_callbacks.find(site.hook);
    if (callbacks == hook_callbacks.end() || callbacks->second.size() > kMaxCallbacksPerHook) continue;
    for (std::string_view callback : callbacks->second) {
      if (callback != site.node_id)
        candidates.push_back(hook_edge(site.node_id, callback, site.line, kFiringConfidence));
    }
  }
  keep_first_of_each_pair(candidates);
  const uint64_t stored = db::insert_edges(db_, candidates);
  if (stored > 0) {
    log::info(kLogTarget, "CallResolver: created {} hook wiring edges (registrations + firing sites)",
              stored);
  }
  return stored;
}

}  // namespace zarn::indexer::call_resolver
