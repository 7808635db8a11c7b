#include "graph/query_engine/impact_text.hpp"

#include <fmt/core.h>

#include <utility>

#include "base/text.hpp"

namespace zarn::graph::query_engine {

AmbiguousNames ambiguous_names(std::string_view start_name, const std::vector<TraversalHit>& hits) {
  std::map<std::string_view, size_t> counts{{start_name, 1}};
  for (const auto& hit : hits) ++counts[hit.node.name];
  AmbiguousNames ambiguous;
  for (const auto& [name, count] : counts) {
    if (count >= 2) ambiguous.insert(name);
  }
  return ambiguous;
}

std::string display_name(const TraversalHit& hit, const AmbiguousNames& ambiguous) {
  const std::string_view fqn = hit.node.fqn;
  const size_t last = fqn.rfind("::");
  if (!ambiguous.contains(hit.node.name) || last == std::string_view::npos || last == 0) return hit.node.name;
  const size_t before = fqn.rfind("::", last - 1);
  if (before == std::string_view::npos) return hit.node.name;
  const size_t owner = before + 2;
  return fmt::format("{}::{}", fqn.substr(owner, last - owner), fqn.substr(last + 2));
}

void tree_line(const AmbiguousNames& ambiguous, std::string& out, const TraversalHit& hit, uint32_t depth,
               std::string_view start_name) {
  for (uint32_t level = 0; level < depth; ++level) out += "  ";
  out += fmt::format("├── {} ({}) — {}", display_name(hit, ambiguous), hit.node.type, hit.edge_type);
  if (depth == 1 && hit.via_name && *hit.via_name != start_name) out += fmt::format(" via {}", *hit.via_name);
  if (hit.call_site_line) out += fmt::format(" at {}:{}", hit.node.file_path, *hit.call_site_line);
  out += '\n';
}

void render_tree_branch(std::string& out, const TraversalHit& hit, uint32_t depth,
                        std::string_view start_name, const ChildrenByFqn& children,
                        std::unordered_set<std::string>& visited, const AmbiguousNames& ambiguous) {
  // Depth first with a stack of its own: a chain of dependents may be as long as the index is large.
  std::vector<std::pair<const TraversalHit*, uint32_t>> pending{{&hit, depth}};
  while (!pending.empty()) {
    const auto [next, level] = pending.back();
    pending.pop_back();
    if (!visited.insert(next->node.fqn).second) continue;
    tree_line(ambiguous, out, *next, level, start_name);
    if (auto found = children.find(next->node.fqn); found != children.end()) {
      for (auto child = found->second.rbegin(); child != found->second.rend(); ++child) {
        pending.emplace_back(*child, level + 1);
      }
    }
  }
}

std::string mermaid_id(std::string_view text) {
  std::string id;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    if (text::is_alphanumeric(text::decode(text, pos))) {
      id.append(text.substr(at, pos - at));
    } else {
      id += '_';
    }
  }
  return id;
}

std::string push_line(std::string text, std::optional<std::string> note) {
  if (!note) return text;
  text.resize(text::trim_end(text).size());
  return text.append("\n").append(*note);
}

}  // namespace zarn::graph::query_engine
