#pragma once
// The trailing refresh of one workspace root: a thread that sleeps, takes the root's pending derived-data
// work, runs the derived passes under the index lock ("derived refresh"), and goes on at least one minimum
// interval apart for as long as requests keep coming. It ends when a check finds nothing pending, or at
// once when stopped. Started by `refresh_derived_data`, at most one a root.

#include <stop_token>

#include "indexer/derived_refresh.hpp"

namespace zarn::indexer::incremental {

// The thread's body; the registry must outlive it (its destructor stops and joins it).
void run_trailing_refresh(std::stop_token stop, DerivedRefreshRegistry& registry, RefreshTarget target,
                          Duration delay);

}  // namespace zarn::indexer::incremental
