#pragma once
// IMPORTS edges that per-file resolution cannot give on its own. A file's imports resolve only onto
// nodes already stored, so a batch resolves them after all its files are stored, and the full index and
// the checkout sync reconcile every indexable file against the complete graph. Saving a file deletes its
// nodes and with them the IMPORTS edges into it from other files; those are held before the delete and
// re-attached, by fqn, to the nodes that replace them. A folder import is stored as one row and reaches
// whatever exported nodes its folder holds, so it needs neither. The caller holds the index lock; runs on
// the calling thread, and joins its open transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "indexer/path_filter.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/sync_file.hpp"
#include "parser/parse_result.hpp"

namespace zarn::indexer::incremental {

// Resolves and inserts the imports that a batch kept from the parse that stored its files, once they are all
// stored, in list order. A file
// that fails logs WARN "Failed to resolve imports for {}: {}" or "Failed to insert import edges for {}: {}"
// and the others go on. Returns the edge and folder-import rows stored (`edges_added`,
// `folder_imports_added`).
SyncStats store_import_edges(const db::GraphDb& db, const symbol_resolver::SymbolResolver& resolver,
                             const std::vector<StoredFile>& files);

// Parses every indexable file of the root again (the walk, then `filter_indexable_files` with `rules`) and
// inserts the IMPORTS edges that resolve now, from each file's stored node that was first in parse order.
// Returns the edge and folder-import rows stored, which existing ones are not. Throws only when the root
// cannot be listed; a file that fails to parse, has no stored node or fails to resolve is passed over.
SyncStats reconcile_imports(const db::GraphDb& db, const PathRules& rules);

struct ReachedImports {
  std::vector<std::string> files;  // root-relative, whose imports resolved to anything
  uint64_t edges = 0;              // edge rows stored; existing ones add none
};

// `reconcile_imports` for the files, other than those in `skip` (root-relative), whose text holds one of
// `needles`: the importers that may reach files that appeared or gained names. Throws as it does.
ReachedImports reconcile_imports_reaching(const db::GraphDb& db, const PathRules& rules,
                                          const std::vector<std::string>& needles,
                                          const std::vector<std::string>& skip);

// An IMPORTS edge from another file into a file that is about to be saved again.
struct HeldImport {
  std::string source_id;
  std::string target_fqn;
  std::optional<uint32_t> call_site_line;
  float confidence = 1.0f;

  bool operator==(const HeldImport&) const = default;
};

// The IMPORTS edges into `relative_path`'s nodes from other files; read them before the old rows go.
std::vector<HeldImport> hold_incoming_imports(const db::GraphDb& db, std::string_view relative_path);
// Points the held edges at the nodes that now carry their fqns and inserts them; an edge of a file or
// folder import (confidence below 1.0) only when its node is still exported, and none whose fqn is gone.
// Returns the edge rows stored.
uint64_t reattach_imports(const db::GraphDb& db, std::string_view relative_path,
                          const std::vector<HeldImport>& held);

}  // namespace zarn::indexer::incremental
