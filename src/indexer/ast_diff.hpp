#pragma once
// The symbol-level differences of one file change: what a re-index added, removed, renamed, or changed in
// signature, body or export status. The single-file sync compares the file's nodes before and after, and
// stores the differences (`db::insert_ast_diffs`) when agent memory recorded the change. Pure; any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/memory_writes.hpp"
#include "db/records.hpp"

namespace zarn::indexer::incremental {

// What the comparison keeps of a node.
struct SymbolSnapshot {
  std::string fqn;
  std::string name;
  std::string type;
  std::string signature;           // empty without one
  uint64_t body_hash = 0;          // 0 without a body, never 0 with one
  uint64_t unnamed_body_hash = 0;  // of the body without its first `name`, which a rename changes; 0 likewise
  bool is_exported = false;
};

// By fqn, so that comparisons walk the symbols in one order; a later node replaces an earlier one of its fqn.
using SymbolSnapshots = std::map<std::string, SymbolSnapshot, std::less<>>;

SymbolSnapshots snapshot_symbols(const std::vector<db::Node>& nodes);

// Removals and renames, then additions, then changes, each group by fqn. A removed symbol with a body is a
// rename when a new symbol of its type (the first by fqn) has the same body but for the name it declares; a
// signature change hides a body change of the same symbol, and an export change is reported beside either.
std::vector<db::AstDiff> compute_ast_diffs(const std::vector<db::Node>& old_nodes,
                                           const std::vector<db::Node>& new_nodes,
                                           std::string_view file_path);

}  // namespace zarn::indexer::incremental
