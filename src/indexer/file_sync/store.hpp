#pragma once
// The half of a file's sync that writes: the file's old rows out and its new rows in, in one transaction
// (a part of the caller's when it has one open). Runs on the one writing thread, in the order of the files.

#include "indexer/file_sync/reading.hpp"
#include "indexer/sync_file.hpp"

namespace zarn::indexer::incremental {

// Throws the reading's own error for a file that could not be read, and the index's errors, after which the
// transaction is rolled back and the file's old rows stay.
FileSync store_reading(const IncrementalIndexer& indexer, FileReading reading);

}  // namespace zarn::indexer::incremental
