#pragma once
// Language servers report call edges between fully qualified names (`lsp_edges`), apart from the graph,
// whose node ids change on every re-index. After the single-file sync has replaced a file's nodes, this
// writes a graph edge again for each stored language-server edge into or out of the file that has none.
// Runs on the sync's thread, under its index lock.

#include <cstdint>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::incremental {

// The edges written (type as reported, no call-site line, confidence 1.0) for rows whose two names resolve
// to two different nodes not yet joined by an edge of any type. `file_path` is root-relative with "/"; the
// names of the file are those that begin with it and "::". Throws the error of the query or of a name
// lookup; a failed insert is logged at debug and skipped.
uint64_t reconcile_lsp_edges(const db::GraphDb& db, std::string_view file_path);

}  // namespace zarn::indexer::incremental
