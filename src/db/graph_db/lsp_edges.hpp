#pragma once
// Call edges that language servers resolved, keyed by fully qualified names. The record lives here, below
// the protocol that reads it from JSON, since the index stores it. Any thread; writers join the calling
// thread's open `Transaction`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

struct LspEdge {
  std::string source_fqn;
  std::string target_fqn;
  std::string edge_type;
  std::string language;
  // "call_hierarchy", "definition_fallback", or "unknown" for edges from before provenance was kept.
  std::string resolution = "unknown";

  bool operator==(const LspEdge&) const = default;
};

// Inserts or replaces every edge, stamped now, all or nothing; returns how many were written.
int64_t upsert_lsp_edges(const GraphDb& db, const std::vector<LspEdge>& edges);
// Deletes the edges whose source lies in the file: its fqn begins with the path (backslashes read as
// slashes) followed by "::". The path is compared exactly, never as a pattern.
int64_t delete_lsp_edges_by_source(const GraphDb& db, std::string_view file_path);
int64_t count_lsp_edges(const GraphDb& db);
// Deletes every language-server edge, with the graph edges made from them alone (confidence 1 and no call
// line; an edge the resolver found too keeps its line and stays), all or nothing; returns how many rows
// there were. A pass that no longer reports a call leaves no edge of it behind.
int64_t clear_lsp_edges(const GraphDb& db);

}  // namespace zarn::db
