#pragma once
// The index look-ups the model may ask for in a turn of the agentic loop, and the short listings it sees of
// their results: every listing stops at five lines and passes through the rule compressor. Called on the
// loop's thread; the tools only read the index.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/edges.hpp"
#include "db/records.hpp"
#include "llm/preprocess.hpp"
#include "llm/preprocess/state.hpp"

namespace zarn::prose_compress::llm::preprocess {

// Never fails: an index error reads as finding nothing. A search records its query in `tried_queries`.
std::string run_tool(const ToolRequest& request, const PreprocessContext& context, AgenticState& state);

// The node a model's reference names: an exact fqn, else a node named like its last "::" piece (without
// regard to case, then as a part of a name).
std::optional<db::Node> resolve_ref(std::string_view reference, const db::GraphDb& index);

// "1.src/a.rs::f(L3-L9)function,exp" lines; "(none)" for no node.
std::string format_node_list(const std::vector<db::Node>& nodes);
// "1.src/a.rs::f(L3) [CALLS]" lines of the far nodes; "(callers:none)" for no edge with the label callers.
std::string format_edge_list(const std::vector<db::Neighbor>& pairs, std::string_view label);
// "src/a.rs::f(L3-L9) function", a line feed, and the signature or else the name.
std::string describe_node(const db::Node& node);

// A text shown to the model, through the rule compressor at its full level.
std::string compress_for_model(std::string_view text);

}  // namespace zarn::prose_compress::llm::preprocess
