#pragma once
// The text pieces of the impact report: which names are ambiguous, how a dependent is named, one line of the
// tree and the writer of a whole branch, Mermaid identifiers, and the joiner of the report's note. Pure;
// any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "graph/query_engine/traversal.hpp"

namespace zarn::graph::query_engine {

// Views into the start symbol's name and the hits, which must outlive it.
using AmbiguousNames = std::set<std::string_view>;
// Hits by the fqn of the node they were reached through, in walk order.
using ChildrenByFqn = std::map<std::string, std::vector<const TraversalHit*>, std::less<>>;

// The names that the start symbol and the hits hold two times or more.
AmbiguousNames ambiguous_names(std::string_view start_name, const std::vector<TraversalHit>& hits);

// "Parser::parse" for an ambiguous name whose fqn has two or more "::"; the plain name otherwise.
std::string display_name(const TraversalHit& hit, const AmbiguousNames& ambiguous);

// Appends "<indent>├── name (type) — EDGE[ via X][ at file:line]\n", two spaces of indent a level. The via
// part appears only at depth 1, for a via name other than the start symbol's.
void tree_line(const AmbiguousNames& ambiguous, std::string& out, const TraversalHit& hit, uint32_t depth,
               std::string_view start_name);

// Appends the hit's line and, one level deeper each, the lines of the hits reached through it. An fqn already
// in `visited` is not written again, so each node appears once a report and cycles end.
void render_tree_branch(std::string& out, const TraversalHit& hit, uint32_t depth,
                        std::string_view start_name, const ChildrenByFqn& children,
                        std::unordered_set<std::string>& visited, const AmbiguousNames& ambiguous);

// Alphanumeric characters kept, every other character one "_".
std::string mermaid_id(std::string_view text);

// The text with the note on a line of its own after it, trailing white space cut; unchanged without a note.
std::string push_line(std::string text, std::optional<std::string> note);

}  // namespace zarn::graph::query_engine
