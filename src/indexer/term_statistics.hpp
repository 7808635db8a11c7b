#pragma once
// The term statistics of an index: every node's TF-IDF vector (its heaviest terms) in `node_embeddings`,
// the document frequency of every term in `tfidf_df` and the document count in `meta`, which the ranked
// search weighs queries with. Rebuilt over the whole index at the end of a full index, a checkout sync and
// a derived-data refresh. Runs on the calling thread, under the caller's index lock where it needs one.

#include <cstdint>

#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::incremental {

// Rebuilds all three from the nodes and returns the number of vectors written. An index without nodes keeps
// its old statistics (0). A failure to store the corpus figures is logged at warn and leaves the old ones;
// the vectors are still written. Throws the error of the node read or of the vector write.
uint64_t rebuild_term_statistics(const db::GraphDb& db);

}  // namespace zarn::indexer::incremental
