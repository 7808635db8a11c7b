#pragma once
// Which symbols depend on a given one, as a report for people and agents: a flat list, an indented tree or a
// Mermaid flowchart of the dependents that `traverse` finds. The `impact` command, the daemon's impact tool
// and the task preprocessor print it. Read-only; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graph/query_engine/engine.hpp"
#include "graph/query_engine/impact_budget.hpp"

namespace zarn::graph::query_engine {

// The byte values are those of the word rule that front ends share.
enum class ImpactFormat : uint8_t { List = 0, Tree = 1, Mermaid = 2 };

// Exactly "tree" or "mermaid" (case-sensitive, untrimmed); every other word, "list" and the empty one
// included, is the list. The command line and the daemon's impact requests share this rule.
ImpactFormat is_tree_or_mermaid_format(std::string_view word);

struct ImpactReport {
  std::string report;
  // For the list and tree: that other callables of the typed-receiver languages share the name. Join it
  // with `push_line`.
  std::optional<std::string> note;
};

// Shows the dependents that `limit` allows, nearest first, and after them what it left out. Throws "Node not
// found: <fqn>" when no node has the fqn, and a failing query's `Error`.
ImpactReport impact_analysis(const QueryEngine& engine, std::string_view fqn, uint32_t depth,
                             ImpactFormat format, const ImpactLimit& limit = {});

}  // namespace zarn::graph::query_engine
