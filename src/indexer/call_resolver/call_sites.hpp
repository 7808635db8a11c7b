#pragma once
// The scan of one callable's body inside the call-edge pass: three patterns over the body with comments
// and strings blanked (self/this calls, bare calls, receiver calls), and for each call site a ladder of
// lookups from the surest to the vaguest, whose rung sets the edge's confidence. Any number of threads may
// scan at once over the same tables, each with a cache of its own.

#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"
#include "indexer/call_resolver/indexes.hpp"
#include "indexer/call_resolver/receiver_call.hpp"

namespace zarn::indexer::call_resolver {

// What every scan of one pass reads.
struct ScanContext {
  const std::vector<db::Node>& callables;
  const CallResolverIndexes& indexes;
  const db::GraphDb& db;
};

// The CALLS edges of the callable at `index`, in the order made: self/this calls, then bare calls, then
// receiver calls, each in text order. None for an empty body. Throws the index's `Error` when an fqn lookup
// fails.
std::vector<db::Edge> scan_callable(const ScanContext& context, size_t index, ReceiverTypeCache& cache);

// The edges of the callables at `picked`, in that order, whatever thread scanned them; on worker threads of
// its own when `threaded` and the list is long enough. Those read the index through connections of their
// own, so they must not be asked to see a transaction that the calling thread has open. The first failure
// in list order is thrown: every callable before it was claimed earlier and so is finished first.
std::vector<db::Edge> scan_callables(const ScanContext& context, const std::vector<size_t>& picked,
                                     bool threaded);

}  // namespace zarn::indexer::call_resolver
