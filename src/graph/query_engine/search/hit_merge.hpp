#pragma once
// Tidying search hits: folding hits that name one symbol at nested line ranges, and the labels that tell
// apart the definition sites of one name. Pure functions; any thread.

#include <string>
#include <vector>

#include "db/records.hpp"
#include "graph/query_engine/scored_node.hpp"

namespace zarn::graph::query_engine {

// One hit per symbol span: hits of one file whose names match ignoring ASCII case and whose line ranges
// nest fold into the first of them, which takes the wider range's record and the higher score (a NaN
// score yields to the other). Ranges that only overlap stay apart. Order of first appearance.
std::vector<ScoredNode> merge_duplicate_hits(std::vector<ScoredNode> hits);

// The class or module a symbol sits in, taken from its fqn, else its file name.
std::string container_label(const db::Node& node);

// The distinct labels of the definitions in `nodes`, documentation nodes left out: by file in order of
// first appearance, nested duplicates folded, each (file, label) pair once.
std::vector<std::string> container_labels(const std::vector<db::Node>& nodes);

}  // namespace zarn::graph::query_engine
