#include "mcp_stdio/catalogue/catalogue.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "base/json.hpp"
#include "base/text.hpp"
#include "mcp_stdio/catalogue/tables.hpp"
#include "platform/system.hpp"

namespace zarn::mcp_stdio {
namespace {

using catalogue::Kind;

constexpr std::string_view kAllToolsVariable = "ZARN_ALL_TOOLS";
constexpr std::array<std::string_view, 4> kSwitchedOn = {"1", "true", "yes", "on"};

std::string_view type_name(Kind kind) {
  switch (kind) {
    case Kind::string:
      return "string";
    case Kind::number:
      return "number";
    case Kind::boolean:
      return "boolean";
    case Kind::object:
      return "object";
    case Kind::strings:
    case Kind::objects:
      return "array";
  }
  return "object";
}

Json string_list(std::span<const std::string_view> texts) {
  Json list = Json::array();
  for (std::string_view text : texts) list.push_back(text);
  return list;
}

// A parameter's schema: its type and description, and its values on itself or, for an array of strings, on
// its items.
template <typename Row>
Json property_schema(const Row& row) {
  Json schema = {{"type", type_name(row.kind)}};
  if (!row.description.empty()) schema["description"] = row.description;
  if (row.kind == Kind::strings) {
    schema["items"] = {{"type", "string"}};
    if (!row.values.empty()) schema["items"]["enum"] = string_list(row.values);
  } else if (!row.values.empty()) {
    schema["enum"] = string_list(row.values);
  }
  return schema;
}

// An object schema over rows; "required" names the required rows in their order.
template <typename Row>
Json object_schema(std::span<const Row> rows, bool lists_required) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const Row& row : rows) {
    Json schema = property_schema(row);
    if constexpr (std::is_same_v<Row, catalogue::Property>) {
      if (row.kind == Kind::objects) schema["items"] = object_schema(row.items, true);
    }
    properties[std::string(row.name)] = std::move(schema);
    if (row.required) required.push_back(row.name);
  }
  Json schema = {{"type", "object"}, {"properties", std::move(properties)}};
  if (lists_required) schema["required"] = std::move(required);
  return schema;
}

std::vector<McpToolDefinition> definitions(std::span<const catalogue::ToolSpec> specs) {
  std::vector<McpToolDefinition> tools;
  for (const catalogue::ToolSpec& spec : specs) {
    tools.push_back(McpToolDefinition{std::string(spec.name), std::string(spec.description),
                                      object_schema(spec.properties, spec.lists_required)});
  }
  return tools;
}

// A value that is not valid UTF-8 counts as unset.
bool all_tools_switched_on() {
  std::optional<std::string> value = platform::get_env(std::string(kAllToolsVariable));
  if (!value || !text::is_valid_utf8(*value)) return false;
  const std::string word = text::ascii_to_lower(text::trim(*value));
  return std::find(kSwitchedOn.begin(), kSwitchedOn.end(), word) != kSwitchedOn.end();
}

}  // namespace

std::vector<McpToolDefinition> tool_definitions() {
  return definitions(catalogue::full_catalogue());
}

std::vector<McpToolDefinition> list_tools() {
  return all_tools_switched_on() ? tool_definitions() : definitions(catalogue::compact_catalogue());
}

Json tools_to_value(const std::vector<McpToolDefinition>& tools) {
  Json list = Json::array();
  for (const McpToolDefinition& tool : tools) {
    list.push_back(
        Json{{"name", tool.name}, {"description", tool.description}, {"inputSchema", tool.input_schema}});
  }
  return list;
}

}  // namespace zarn::mcp_stdio
