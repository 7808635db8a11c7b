#pragma once
// Opening the primary index when the daemon starts, and rebuilding it when it proves damaged. An index is
// moved aside (never deleted; its readable memory is carried into the new one) only when the failure points
// at the file itself: a full disk, an I/O, permission or memory error,
// a busy or locked database, a folder that cannot be walked or an index lock that cannot be taken say
// nothing about the file, and deleting it would lose every agent memory it holds. Those fail the start and
// leave the files alone. Called from the daemon's start-up thread.

#include <exception>
#include <filesystem>
#include <memory>

#include "indexer/indexer.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::daemon {

namespace fs = std::filesystem;

// Some text of the error's chain says that another connection holds the database.
bool is_database_locked(const std::exception& error);
// The failure lies outside the database file (see above), so rebuilding would destroy good data.
bool failure_spares_index(const std::exception& error);

// Opens (creating) the index at `db_path` under the root's index lock, with the query-stemming switch set.
// A file that fails to open for a reason of its own is moved aside, its manifest deleted, and a new one made.
// Throws for a locked database, for a failure that spares the index, and when the fresh file fails too.
std::shared_ptr<db::GraphDb> open_primary_index(const fs::path& root, const fs::path& db_path,
                                                bool query_stemming);

// Checks every page of the tables the tools read while it brings the index up to date after start-up;
// damage, or a failure that points at the database, rebuilds it on a fresh file, under the lock, and
// returns the indexer over the new handle. Throws any other failure, and the rebuild's.
indexer::incremental::IncrementalIndexer sync_or_rebuild(indexer::incremental::IncrementalIndexer indexer,
                                                         const fs::path& db_path, bool query_stemming);

}  // namespace zarn::daemon
