#pragma once
// What a derived-data refresh of one repository needs from its indexer: the root, the index, and the index
// lock, taken so that a trailing refresh stopped at exit gives up its wait at once. Any thread.

#include "indexer/derived_refresh.hpp"
#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// Takes the root's index lock through `index_lock::acquire`, waiting without limit until `stop` is
// requested.
IndexLocker stoppable_index_lock();

RefreshTarget refresh_target(const IncrementalIndexer& indexer);

}  // namespace zarn::indexer::incremental
