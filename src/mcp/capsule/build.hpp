#pragma once
// The capsule builder: one repository's answer to a question, made of the code that answers it and what lies
// around that code, within a token budget. The daemon's capsule tool, the context pipeline, the prompt seed
// and the `capsule` command call it, each on its own thread; it reads the repository's index and writes one
// feedback row, best effort, so any number of builds may run at once.

#include <cstdint>
#include <vector>

#include "graph/query_engine/scored_node.hpp"
#include "mcp/capsule/records.hpp"

namespace zarn::mcp::capsule {

// Builds the capsule of `request` over the context's repository, `now` in Unix seconds. The whole capsule
// (pivots, supporting items, memories, rules) stays within the budget. Throws the search's `Error`; the
// optional parts (neighbours, memory, rules, sizes, feedback) are left out when their reads fail.
ContextCapsule build_capsule(const CapsuleContext& context, const CapsuleRequest& request, int64_t now);

// The first three ranked hits that are code: documentation ("markdown", "json_manifest") never, and test
// code (`is_test`, or a test path) only with `include_tests`. Copies, in rank order.
std::vector<graph::query_engine::ScoredNode> non_doc_nodes(
    const std::vector<graph::query_engine::ScoredNode>& hits, bool include_tests);

}  // namespace zarn::mcp::capsule
