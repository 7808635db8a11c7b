// Razor markup: each event attribute whose value names a handler method of the same file becomes an edge
// from the file's component to that method.

#include <algorithm>
#include <map>
#include <tuple>

#include "base/log.hpp"
#include "base/regex.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "indexer/call_resolver/markup_text.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr float kBindingConfidence = 0.7f;
constexpr size_t kMaxBindingsPerFile = 100;
constexpr std::string_view kComponentType = "component";

// Attribute name, then the handler named by its quoted value.
const Regex& attribute_pattern() {
  static const Regex compiled{R"re(([@A-Za-z][\w:.-]*)\s*=\s*"@?([A-Za-z_]\w*)")re"};
  return compiled;
}

// The file's component node, else its first node (ties by fqn, so that every run picks the same).
const db::Node& component_node(const std::vector<db::Node>& file_nodes) {
  const auto component = std::ranges::find(file_nodes, kComponentType, &db::Node::type);
  if (component != file_nodes.end()) return *component;
  return *std::ranges::min_element(file_nodes, {},
                                   [](const db::Node& n) { return std::tie(n.start_line, n.fqn); });
}

std::vector<db::Node> nodes_or_none(const db::GraphDb& db, std::string_view path) {
  try {
    return db::get_nodes_by_file(db, path);
  } catch (const std::exception&) {
    return {};
  }
}

// The bindings of one file, in text order, at most `kMaxBindingsPerFile`.
void bindings_of(std::string_view text, const db::Node& component,
                 const std::vector<const db::Node*>& handlers, std::vector<db::Edge>& out) {
  const std::vector<RazorBlock> blocks = find_razor_code_blocks(text);
  const auto in_code = [&](size_t pos) {
    return std::ranges::any_of(blocks, [&](const RazorBlock& b) { return b.start <= pos && pos <= b.end; });
  };
  LineCounter lines(text, 1);
  size_t made = 0;
  for (const Regex::Match& m : attribute_pattern().find_all(text)) {
    const Regex::Span attribute = *m.groups[0];
    const Regex::Span handler = *m.groups[1];
    if (in_code(attribute.start)) continue;
    const bool value_had_at = text[handler.start - 1] == '@';
    if (!is_razor_event_attribute(attribute.in(text), value_had_at)) continue;
    const auto target = std::ranges::find(handlers, handler.in(text), &db::Node::name);
    if (target == handlers.end() || (*target)->id == component.id) continue;
    out.push_back({.source_id = component.id,
                   .target_id = (*target)->id,
                   .type = std::string(kCallsEdge),
                   .call_site_line = lines.at(handler.start),
                   .confidence = kBindingConfidence});
    if (++made == kMaxBindingsPerFile) break;
  }
}

}  // namespace

size_t CallResolver::resolve_razor_bindings(const fs::path& root) {
  std::map<std::string_view, std::vector<const db::Node*>> razor_files;
  for (const db::Node& node : callables()) {
    if (is_razor_source(node.file_path)) razor_files[node.file_path].push_back(&node);
  }
  if (razor_files.empty()) return 0;
  std::vector<db::Edge> candidates;
  for (const auto& [path, handlers] : razor_files) {
    const std::optional<std::string> text = read_source_text(root / path);
    if (!text) continue;
    const std::vector<db::Node> file_nodes = nodes_or_none(db_, path);
    if (file_nodes.empty()) continue;
    bindings_of(*text, component_node(file_nodes), handlers, candidates);
  }
  keep_first_of_each_pair(candidates);
  const uint64_t stored = db::insert_edges(db_, candidates);
  if (stored > 0) {
    log::info(kLogTarget, "CallResolver: created {} Razor markup binding edges", stored);
  }
  return stored;
}

}  // namespace zarn::indexer::call_resolver
