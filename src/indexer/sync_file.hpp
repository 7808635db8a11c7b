#pragma once
// Bringing the index up to date for one file whose content may have changed, appeared or disappeared: the
// unit of every sync. A file's rows (nodes, their relations, the import edges into it and its `file_cache`
// row with the content hash) are replaced in one transaction, so a sync killed at any point leaves the old
// rows or the new, never a file marked current without its nodes. Runs on the calling thread, which holds
// the root's index lock (or takes it, in the locked entry).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "db/records.hpp"
#include "indexer/indexer.hpp"
#include "parser/parse_result.hpp"

namespace zarn::indexer::incremental {

// What storing one file left for the passes that follow it.
struct StoredFile {
  std::string relative_path;
  std::vector<parser::ImportRecord> imports;  // their `source_id` is the file's first node
  std::vector<std::string> removed_ids;       // the nodes the file had before
};

// A file whose nodes the sync replaced or removed: the names other files' calls and imports may reach.
struct NameChange {
  std::string relative_path;
  std::string language;
  std::vector<std::string> names;  // of its nodes before and after, each once
  bool reachable_anew = false;     // it is new, or gained a name
};

struct FileSync {
  SyncStats stats;
  std::optional<StoredFile> stored;    // when the file was parsed and its rows replaced
  std::optional<NameChange> names;     // when its rows were replaced or removed, outside a full index
  std::optional<db::FileWords> words;  // in a full index, the file's words, for the batch to write
};

// The skip tests, then: prune a file that is gone, leave alone one whose content hash matches `file_cache`,
// or replace its rows with a fresh parse (a file that fails to parse keeps its hash and no nodes). Throws
// when the file cannot be read ("Cannot hash file {path}") or the index cannot be written; the file's old
// rows then stay. `file_change_id` names agent memory's record of the change, for its symbol differences.
SyncStats sync_single_file(const IncrementalIndexer& indexer, const fs::path& path,
                           std::optional<int64_t> file_change_id);
// When the derived data of a file sync that changed the index is brought up to date.
enum class DerivedRefresh {
  deferred,  // by the root's trailing refresh, later: for a process that goes on running
  now,       // by the derived passes, before the call returns: for a process about to end
};

// The same, taking the index lock under "file sync" for the call. A full index that was cut short is
// finished first, under the same lock. A sync that stored or pruned nodes then has the derived data
// refreshed as `refresh` says. A path that is gone and had indexed files below it (a folder moved or deleted
// as a whole) is synced with those files as an incremental sync. A `stop` requested while it waits for the
// lock ends the wait, and nothing is synced: the disk's compare at the next start finds the change.
SyncStats sync_files_locked(const IncrementalIndexer& indexer, const fs::path& path,
                            std::optional<int64_t> file_change_id,
                            DerivedRefresh refresh = DerivedRefresh::deferred, std::stop_token stop = {});

// The nodes with `skeleton_standard` and `skeleton_minimal` rendered, in the same order.
std::vector<db::Node> skeleton_lines(std::vector<db::Node> nodes);

}  // namespace zarn::indexer::incremental
