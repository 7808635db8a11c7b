#include "graph/query_engine/impact_report.hpp"

#include <fmt/core.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/impact_text.hpp"

namespace zarn::graph::query_engine {
namespace {

// Calls through a receiver are linked in these languages only when the receiver's type is known.
const std::vector<std::string>& typed_receiver_languages() {
  static const std::vector<std::string> languages = {"csharp", "java", "dart", "kotlin", "swift", "scala"};
  return languages;
}

std::string list_entry(const db::Node& start, const TraversalHit& hit) {
  std::string out =
      fmt::format("  [depth {}] {} ({})\n    → {}\n", hit.depth, hit.node.name, hit.node.type, hit.relation);
  std::vector<std::string> extras;
  if (hit.via_fqn && *hit.via_fqn != start.fqn && hit.via_name) extras.push_back("via " + *hit.via_name);
  if (hit.call_site_line) extras.push_back(fmt::format("at {}:{}", hit.node.file_path, *hit.call_site_line));
  if (!extras.empty()) out += fmt::format("    {}\n", text::join(extras, " "));
  return out + fmt::format("    in: {}\n\n", hit.node.file_path);
}

std::string list_report(const db::Node& start, const std::vector<TraversalHit>& hits,
                        const ImpactLimit& limit) {
  std::string out = fmt::format("Impact Analysis for: {} ({})\nTotal dependents: {}\n\n", start.name,
                                start.fqn, hits.size());
  const size_t shown =
      shown_count(hits, limit, [&](const TraversalHit& hit) { return list_entry(start, hit); });
  for (size_t i = 0; i < shown; ++i) out += list_entry(start, hits[i]);
  return out + omitted_text(hits, shown, "  ", limit);
}

std::string tree_report(const db::Node& start, const std::vector<TraversalHit>& all,
                        const ImpactLimit& limit) {
  const AmbiguousNames all_ambiguous = ambiguous_names(start.name, all);
  const size_t shown = shown_count(all, limit, [&](const TraversalHit& hit) {
    std::string line;
    tree_line(all_ambiguous, line, hit, hit.depth, start.name);
    return line;
  });
  const std::vector<TraversalHit> hits(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(shown));
  std::string out = fmt::format("{} [{}]\n", start.name, start.fqn);
  std::unordered_set<std::string_view> hit_fqns;
  for (const auto& hit : hits) hit_fqns.insert(hit.node.fqn);
  ChildrenByFqn children;
  std::vector<const TraversalHit*> roots;
  for (const auto& hit : hits) {
    if (hit.via_fqn && hit_fqns.contains(*hit.via_fqn)) {
      children[*hit.via_fqn].push_back(&hit);
    } else {
      roots.push_back(&hit);
    }
  }
  const AmbiguousNames ambiguous = ambiguous_names(start.name, hits);
  std::unordered_set<std::string> visited;
  for (const auto* root : roots) render_tree_branch(out, *root, 1, start.name, children, visited, ambiguous);
  // Hits whose parent branch was cut short by an fqn written elsewhere still get a line of their own.
  for (const auto& hit : hits) {
    if (!visited.contains(hit.node.fqn)) tree_line(ambiguous, out, hit, hit.depth, start.name);
  }
  return out + omitted_text(all, shown, "  ", limit);
}

// A double quote would end a Mermaid label early.
std::string mermaid_label(std::string_view label) {
  return text::replace_all(label, "\"", "#quot;");
}

std::string mermaid_report(const db::Node& start, const std::vector<TraversalHit>& hits,
                           const ImpactLimit& limit) {
  const std::string root = mermaid_id(start.fqn);
  std::string out = fmt::format("graph TD\n    {}[\"{}\"]\n    style {} fill:#ff9,stroke:#f90\n", root,
                                mermaid_label(fmt::format("{} ({})", start.name, start.type)), root);
  const AmbiguousNames ambiguous = ambiguous_names(start.name, hits);
  std::unordered_map<std::string_view, std::string> ids;
  for (const auto& hit : hits) ids.emplace(hit.node.fqn, mermaid_id("dep_" + hit.node.id));
  const auto line = [&](const TraversalHit& hit) {
    const auto parent = hit.via_fqn ? ids.find(*hit.via_fqn) : ids.end();
    return fmt::format("    {}[\"{}\"] -->|{}| {}\n", ids.at(hit.node.fqn),
                       mermaid_label(display_name(hit, ambiguous)), hit.edge_type,
                       parent == ids.end() ? root : parent->second);
  };
  const size_t shown = shown_count(hits, limit, line);
  for (size_t i = 0; i < shown; ++i) out += line(hits[i]);
  // Comments, so that the chart still draws.
  return out + omitted_text(hits, shown, "    %% ", limit);
}

// Other callables of the same name where receiver calls may not be linked; none when the count fails.
std::optional<std::string> same_name_note(const QueryEngine& engine, const db::Node& start) {
  int64_t count = 0;
  try {
    count = db::count_same_name_callables(*engine.db, start.name, typed_receiver_languages(),
                                          {start.fqn, fmt::format("{}::{}", start.fqn, start.name)});
  } catch (const Error&) {
    return std::nullopt;
  }
  if (count <= 0) return std::nullopt;
  return fmt::format(
      "\n{} other symbol(s) named {} exist in the index; calls to them through a receiver are linked only "
      "when the receiver's type is known\n",
      count, start.name);
}

}  // namespace

ImpactFormat is_tree_or_mermaid_format(std::string_view word) {
  if (word == "tree") return ImpactFormat::Tree;
  if (word == "mermaid") return ImpactFormat::Mermaid;
  return ImpactFormat::List;
}

ImpactReport impact_analysis(const QueryEngine& engine, std::string_view fqn, uint32_t depth,
                             ImpactFormat format, const ImpactLimit& limit) {
  const auto start = db::get_node_by_fqn(*engine.db, fqn);
  if (!start) throw Error::format("Node not found: {}", fqn);
  const auto hits = traverse(engine, *start, depth);
  switch (format) {
    case ImpactFormat::Mermaid:
      return {mermaid_report(*start, hits, limit), std::nullopt};
    case ImpactFormat::Tree:
      return {tree_report(*start, hits, limit), same_name_note(engine, *start)};
    case ImpactFormat::List:
      break;
  }
  return {list_report(*start, hits, limit), same_name_note(engine, *start)};
}

}  // namespace zarn::graph::query_engine
