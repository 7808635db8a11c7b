#pragma once
// The tools announced to an agent: a name, a description written for the agent and a JSON Schema of the
// arguments. Four compact entries by default; all fifteen, with their full texts, when `ZARN_ALL_TOOLS` is
// on. The texts are part of what agents see, so they stand as written in the tables. Any thread.

#include <string>
#include <vector>

#include "base/json.hpp"

namespace zarn::mcp_stdio {

struct McpToolDefinition {
  std::string name;
  std::string description;
  Json input_schema;  // always an object
};

// All fifteen, with their full texts, in catalogue order.
std::vector<McpToolDefinition> tool_definitions();

// What "tools/list" announces; reads `ZARN_ALL_TOOLS` on every call.
std::vector<McpToolDefinition> list_tools();

// One object a definition, in list order: "description", "inputSchema", "name".
Json tools_to_value(const std::vector<McpToolDefinition>& tools);

}  // namespace zarn::mcp_stdio
