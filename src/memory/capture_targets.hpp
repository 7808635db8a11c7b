#pragma once
// What a tool call was about, read from its parameters: the symbol, file or query it targets and the file
// it concerns. The tool-call log stores both and the tool-call observations name them. Pure; any thread.
// Parameters of another shape give none, never an error.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::memory {

// The first file of `get_skeleton`, the query of `search_memory` and `get_context_capsule`, the symbol of
// `get_impact_graph`, the first linked symbol of `save_observation`, the start of `search_logic_flow`.
std::optional<std::string> tool_call_target(std::string_view tool, const Json& params);

// The first file of `get_skeleton`; the target before its first "::" for `get_impact_graph`,
// `search_logic_flow` and `get_context_capsule`; none for other tools.
std::optional<std::string> tool_call_target_file(std::string_view tool, const Json& params);

// A symbol's name without its file: after the first "::", then after the last "/", so
// "src/a.ts::Widget::render" gives "Widget::render" and "src/util/io.ts" gives "io.ts".
std::string symbol_short_name(std::string_view symbol);

}  // namespace zarn::memory
