#pragma once
// Writing symbols, and marking the nodes that depend on changed ones. Each writer is one transaction, or a
// part of the calling thread's open `Transaction`. Any thread.

#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::db {

// Inserts or replaces the nodes, each with its search text. A replaced row drops its edges (through the
// foreign keys) and its full-text entry. `search_texts`, when given, holds those texts already made, one a
// node in order (`compute_search_text`); they are made here when it is empty. All or nothing.
void insert_nodes(const GraphDb& db, const std::vector<Node>& nodes,
                  std::vector<std::string> search_texts = {});
// Records in stale_refs, now, every node of another file with an edge into a node of `file_path`; a node
// already there keeps its first row. Call it before the file's nodes go: deleting them takes the edges it
// follows. All or nothing.
void mark_dependents_stale(const GraphDb& db, std::string_view file_path);

}  // namespace zarn::db
