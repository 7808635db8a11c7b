#include "graph/query_engine/search/hit_merge.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "base/text.hpp"
#include "graph/query_engine/path_kinds.hpp"

namespace zarn::graph::query_engine {
namespace {

bool contains_range(const db::Node& outer, const db::Node& inner) {
  return outer.start_line <= inner.start_line && outer.end_line >= inner.end_line;
}

bool same_symbol(const db::Node& a, const db::Node& b) {
  return a.file_path == b.file_path && text::equals_ignore_ascii_case(a.name, b.name) &&
         (contains_range(a, b) || contains_range(b, a));
}

std::string_view file_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<ScoredNode> merge_duplicate_hits(std::vector<ScoredNode> hits) {
  std::vector<ScoredNode> merged;
  merged.reserve(hits.size());
  for (ScoredNode& hit : hits) {
    auto kept = std::find_if(merged.begin(), merged.end(),
                             [&](const ScoredNode& other) { return same_symbol(other.node, hit.node); });
    if (kept == merged.end()) {
      merged.push_back(std::move(hit));
      continue;
    }
    const float score = std::fmax(kept->score, hit.score);
    if (!contains_range(kept->node, hit.node)) *kept = std::move(hit);
    kept->score = score;
  }
  return merged;
}

std::string container_label(const db::Node& node) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t at = node.fqn.find("::"); at != std::string::npos; at = node.fqn.find("::", start)) {
    segments.push_back(node.fqn.substr(start, at - start));
    start = at + 2;
  }
  segments.push_back(node.fqn.substr(start));
  if (segments.size() > 2) {
    const std::string& container = segments[segments.size() - 2];
    if (!container.empty() && container != node.file_path) return container;
  }
  return std::string(file_name(node.file_path));
}

std::vector<std::string> container_labels(const std::vector<db::Node>& nodes) {
  std::vector<std::vector<ScoredNode>> groups;  // by file, in order of first appearance
  std::unordered_map<std::string_view, size_t> group_of;
  for (const db::Node& node : nodes) {
    if (is_doc_node_type(node.type)) continue;
    const auto [at, added] = group_of.try_emplace(node.file_path, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(ScoredNode{.node = node});
  }
  std::vector<std::string> labels;
  for (auto& hits : groups) {
    std::vector<std::string> seen;
    for (const ScoredNode& hit : merge_duplicate_hits(std::move(hits))) {
      std::string label = container_label(hit.node);
      if (std::find(seen.begin(), seen.end(), label) != seen.end()) continue;
      seen.push_back(label);
      labels.push_back(std::move(label));
    }
  }
  return labels;
}

}  // namespace zarn::graph::query_engine
