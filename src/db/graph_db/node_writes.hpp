#pragma once
// Writing symbols, and marking the nodes that depend on changed ones. Each writer is one transaction, or a
// part of the calling thread's open `Transaction`. Any thread.

#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::db {

// Inserts or replaces the nodes, each with its search text. A replaced row drops its edges (through the
// foreign keys) and its full-text entry. All or nothing.
void insert_nodes(const GraphDb& db, const std::vector<Node>& nodes);
// Records every node with an edge into one of `node_ids` in stale_refs, now; a node already there keeps its
// first row. All or nothing.
void mark_dependents_stale(const GraphDb& db, const std::vector<std::string>& node_ids);

}  // namespace zarn::db
