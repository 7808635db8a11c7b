#pragma once
// The per-repository indexer: the root, the index it writes, and the path rules that decide which files may
// enter that index. Every indexing operation (the full index, the file and batch syncs, and the derived
// passes that hang on them) runs through one, under the root's index lock. Built once on any thread, then
// only read, so any number of threads may share it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "config/path_filters.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/path_filter.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

// What a full index, a batch sync or a single-file sync did. The JSON form uses the field names.
struct SyncStats {
  uint64_t files_processed = 0;  // parsed and stored
  uint64_t files_skipped = 0;    // left out, unchanged, unparsable, or failed
  uint64_t nodes_added = 0;
  uint64_t nodes_removed = 0;
  uint64_t edges_added = 0;           // edge rows stored; a duplicate adds none
  uint64_t folder_imports_added = 0;  // folder-import rows stored, each read as edges to its folder
  uint64_t duration_ms = 0;
  uint64_t files_failed = 0;  // of those skipped, the ones whose sync failed: the index holds what it had

  // Adds every counter but the duration, which is each operation's own.
  SyncStats& operator+=(const SyncStats& other);
  bool operator==(const SyncStats&) const = default;
};

void to_json(Json& out, const SyncStats& stats);
// "4 nodes, 6 edges, 1 folder imports": what an index or a sync stored, for people.
std::string added_text(const SyncStats& stats);

class IncrementalIndexer {
public:
  // Reads the repository's `zarn.toml` for `exclude_patterns` and `filter_secrets` (the secret-file filter
  // is on unless that turns it off), and `.zarn/workspace.json` for the repositories nested below the root,
  // which their own indexers keep. A configuration or workspace file that cannot be read gives the defaults,
  // without a word. The root is kept as given; file paths are made relative to it.
  IncrementalIndexer(fs::path root, std::shared_ptr<db::GraphDb> db);

  const fs::path& root() const { return rules_.root; }
  const db::GraphDb& db() const { return *db_; }
  const std::shared_ptr<db::GraphDb>& shared_db() const { return db_; }
  const PathRules& rules() const { return rules_; }

private:
  friend IncrementalIndexer with_excluded_paths(IncrementalIndexer indexer, std::vector<fs::path> paths);
  friend IncrementalIndexer with_security_filter(IncrementalIndexer indexer,
                                                 std::optional<config::SecurityFilter> filter);
  friend IncrementalIndexer with_database(IncrementalIndexer indexer, std::shared_ptr<db::GraphDb> db);

  PathRules rules_;
  std::shared_ptr<db::GraphDb> db_;
};

// Replaces the excluded sub-paths: files at or below any of them are not indexed.
IncrementalIndexer with_excluded_paths(IncrementalIndexer indexer, std::vector<fs::path> paths);
// Replaces the secret-file filter; none leaves the indexer unfiltered.
IncrementalIndexer with_security_filter(IncrementalIndexer indexer,
                                        std::optional<config::SecurityFilter> filter);
// The same root and rules over another index, such as the one a full index builds beside the live one.
IncrementalIndexer with_database(IncrementalIndexer indexer, std::shared_ptr<db::GraphDb> db);

// The reason a migration left in `meta` for rebuilding the index; none when unset, empty or unreadable.
std::optional<std::string> reindex_required(const db::GraphDb& db);
// What the `index` command prints, and the full index logs, after a rebuild that a migration asked for.
std::string schema_rebuild_note(std::string_view reason);

}  // namespace zarn::indexer::incremental
