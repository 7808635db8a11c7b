#pragma once
// Agents name symbols loosely: "<file>::<Symbol>", a dotted member path, a bare name, a pasted signature, or
// any of these behind the alias of one repository of the workspace. The graph tools turn such a reference
// into one fqn of one repository's index before they walk the graph, and report how far a symbol reaches
// into the other served repositories. Read-only; a look-up that fails counts as finding nothing, so none of
// these throws. Any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

struct ResolvedSymbol {
  std::string repo;                       // alias of the repository the symbol was placed in
  std::shared_ptr<const db::GraphDb> db;  // that repository's index
  std::string fqn;                        // when nothing better was found, the normalised input
};

// The fqn a reference names in one index: the exact fqn, else the shortest fqn of the declared name in the
// named file ("<file>::<name or signature>"), else the one node of the bare name; else `ref` unchanged.
std::string resolve_symbol_node(const db::GraphDb& db, std::string_view ref);

// The repository and fqn a reference names. An "<alias>::" prefix pins the repository. Otherwise an exact
// fqn (as written, then normalised) in any served repository wins over a guess from a name, and guesses are
// tried repository by repository; the primary repository with the normalised text when nothing matches.
ResolvedSymbol resolve_symbol_across_repos(const ConnectionState& state, std::string_view ref);

// One line for each exported symbol of the fqn's name in another served repository than `home`.
std::vector<std::string> find_cross_repo_refs(const ConnectionState& state, std::string_view fqn,
                                              std::string_view home);

// A "## Cross-Repo Impact (n hits)" block of those lines after a blank line; empty when there are none.
std::string format_cross_repo_impact(const ConnectionState& state, std::string_view fqn,
                                     std::string_view home);

}  // namespace zarn::socket_server
