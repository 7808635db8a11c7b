#pragma once
// The two writes that re-indexing makes into agent memory's tables, which live in the index database: the
// observations linked to changed nodes go stale, and the symbol-level differences of a reported file change
// are stored for memory to read. They sit here, below both the indexer that calls them and memory that
// reads the rows. Any thread; the statements join the calling thread's open `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

// Sets `stale` on the not yet stale observations linked to any of the nodes in `repo_alias`, 100 ids a
// statement; returns how many changed. The first failing statement is thrown and the ones before it stay.
int64_t mark_observations_stale(const GraphDb& db, const std::vector<std::string>& node_ids,
                                std::string_view repo_alias);

enum class AstDiffKind { added, removed, signature_changed, body_changed, visibility_changed, renamed };

// "added", "removed", "signature_changed", "body_changed", "visibility_changed", "renamed": as stored.
std::string_view ast_diff_kind_name(AstDiffKind kind);

// One symbol-level difference of a file change.
struct AstDiff {
  std::string symbol_fqn;
  AstDiffKind diff_type = AstDiffKind::added;
  std::string summary;
  std::optional<std::string> old_snippet;
  std::optional<std::string> new_snippet;
  std::optional<std::string> renamed_to;  // the new fqn of a rename; kept in memory only, never stored

  bool operator==(const AstDiff&) const = default;
};

// One `ast_diffs` row a difference, in order, all stamped now, each its own statement: the first failure (a
// `file_change_id` that names no file change) is thrown and the rows before it stay. Returns the rows
// written.
int64_t insert_ast_diffs(const GraphDb& db, int64_t file_change_id, const std::vector<AstDiff>& diffs);

}  // namespace zarn::db
