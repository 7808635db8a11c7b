#pragma once
// The catalogue as constant tables, from which the schemas are built on each request. A parameter is one
// row; an array of objects names the rows of its elements. Any thread.

#include <span>
#include <string_view>

namespace zarn::mcp_stdio::catalogue {

enum class Kind : unsigned char { string, number, boolean, object, strings, objects };

// A parameter of an array element; elements hold no arrays of objects themselves.
struct Field {
  std::string_view name;
  Kind kind;
  bool required;
  std::string_view description;              // none when empty
  std::span<const std::string_view> values;  // the "enum"; of each element for an array of strings
};

struct Property {
  std::string_view name;
  Kind kind;
  bool required;
  std::string_view description;
  std::span<const std::string_view> values;
  std::span<const Field> items;  // an array of objects: its elements' parameters
};

struct ToolSpec {
  std::string_view name;
  std::string_view description;
  std::span<const Property> properties;
  bool lists_required;  // false: the schema has no "required" key at all
};

std::span<const ToolSpec> full_catalogue();
std::span<const ToolSpec> compact_catalogue();

}  // namespace zarn::mcp_stdio::catalogue
