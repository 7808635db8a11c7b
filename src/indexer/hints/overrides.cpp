// `.zarn.toml`: the user's own hints. The file is checked whole first, so that one value of the wrong kind
// discards all of it rather than half.

#include <toml++/toml.h>

#include <utility>

#include "base/error.hpp"
#include "indexer/hints/sources.hpp"
#include "indexer/hints/toml_file.hpp"

namespace zarn::indexer::hints::detail {
namespace {

struct Overrides {
  std::vector<std::pair<std::string, std::vector<std::string>>> path_aliases;
  std::vector<std::pair<std::string, std::string>> project_packages;
  std::vector<std::string> ignored_dirs;
  std::vector<std::string> schema_refs;
};

// What the value is, for an error; never the value itself.
std::string_view kind_of(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "map";
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "floating point";
    case toml::node_type::boolean:
      return "boolean";
    default:
      return "date or time";
  }
}

[[noreturn]] void invalid_type(const toml::node& node, std::string_view expected) {
  throw Error::format("invalid type: {}, expected {}", kind_of(node), expected);
}

const toml::table& table_of(const toml::node& node, std::string_view expected) {
  if (const toml::table* table = node.as_table()) return *table;
  invalid_type(node, expected);
}

std::string string_of(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  invalid_type(node, "a string");
}

std::vector<std::string> strings_of(const toml::node& node) {
  const toml::array* array = node.as_array();
  if (!array) invalid_type(node, "a sequence");
  std::vector<std::string> out;
  for (const toml::node& element : *array) out.push_back(string_of(element));
  return out;
}

Overrides read_overrides(const toml::table& file) {
  Overrides out;
  const toml::node* hints = file.get("hints");
  if (!hints) return out;
  const toml::table& table = table_of(*hints, "struct ZarnTomlHints");
  if (const toml::node* aliases = table.get("path_aliases")) {
    for (const auto& [key, targets] : table_of(*aliases, "a map"))
      out.path_aliases.emplace_back(std::string(key.str()), strings_of(targets));
  }
  if (const toml::node* packages = table.get("project_packages")) {
    for (const auto& [key, folder] : table_of(*packages, "a map"))
      out.project_packages.emplace_back(std::string(key.str()), string_of(folder));
  }
  if (const toml::node* dirs = table.get("ignored_dirs")) out.ignored_dirs = strings_of(*dirs);
  if (const toml::node* refs = table.get("schema_refs")) out.schema_refs = strings_of(*refs);
  return out;
}

}  // namespace

void apply_overrides(const fs::path& file, ProjectHints& hints) {
  Overrides overrides = read_overrides(read_toml_file(file));
  for (auto& [key, targets] : overrides.path_aliases) hints.path_aliases[key] = std::move(targets);
  for (auto& [key, folder] : overrides.project_packages) hints.project_packages[key] = std::move(folder);
  hints.ignored_dirs.insert(hints.ignored_dirs.end(), overrides.ignored_dirs.begin(),
                            overrides.ignored_dirs.end());
  hints.schema_refs.insert(hints.schema_refs.end(), overrides.schema_refs.begin(),
                           overrides.schema_refs.end());
}

}  // namespace zarn::indexer::hints::detail
