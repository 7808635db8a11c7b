#pragma once
// The file pool of an index written before the pool existed: its files gain their words only as they sync,
// so an unchanged file would never be found by them. The fill gives every indexed file without words the
// words of its file on disk, once per index, a batch of files to a transaction, without parsing anything.
// Any thread; takes no index lock: each file's words are stored only while its stored hash is still that of
// the bytes read, so a sync that lands between the read and the write is never overwritten.

#include <cstddef>

#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

struct FilledWords {
  size_t filled = 0;
  size_t left = 0;  // changed since their sync, unreadable or gone: their next sync writes their words
};

inline constexpr size_t kFillBatchFiles = 256;

// Nothing when the index is marked filled already; marks it filled after the pass. Throws `Error` when the
// index cannot be read or written.
FilledWords fill_missing_file_words(const IncrementalIndexer& indexer, size_t batch_files = kFillBatchFiles);

}  // namespace zarn::indexer::incremental
