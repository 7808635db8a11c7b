// SQL: one Node for every `CREATE ...` statement that has a name, typed by what it creates. SQL files have
// no imports and no relations.

#include <array>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

struct Definition {
  std::string_view kind;
  std::string_view type;
};
constexpr std::array<Definition, 11> kDefinitions{{
    {"create_table", "table"},
    {"create_view", "view"},
    {"create_materialized_view", "view"},
    {"create_index", "index"},
    {"create_type", "type"},
    {"create_sequence", "type"},
    {"create_schema", "module"},
    {"create_database", "module"},
    {"create_trigger", "trigger"},
    {"create_function", "function"},
    {"create_procedure", "function"},
}};
// Any other statement that creates something.
constexpr std::string_view kCreatePrefix = "create_";
constexpr std::string_view kOtherDefinition = "definition";
constexpr uint32_t kNameDepth = 4;
constexpr std::string_view kQuotes = "`\"'[]";

std::optional<std::string_view> definition_type(std::string_view k) {
  for (const Definition& definition : kDefinitions)
    if (definition.kind == k) return definition.type;
  if (k.starts_with(kCreatePrefix)) return kOtherDefinition;
  return std::nullopt;
}

// The first object reference within a few levels names a statement, else the first identifier. An index
// is named by its own name, which the grammar holds in field "column", not by the table it indexes.
std::optional<TSNode> name_node(TSNode statement) {
  if (kind(statement) == "create_index") {
    if (std::optional<TSNode> own = field(statement, "column")) return own;
  }
  if (std::optional<TSNode> reference = find_node_by_kind(statement, "object_reference", kNameDepth))
    return reference;
  return find_node_by_kind(statement, "identifier", kNameDepth);
}

std::string_view strip_quotes(std::string_view name) {
  const size_t first = name.find_first_not_of(kQuotes);
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(kQuotes) + 1 - first);
}

}  // namespace

void extract_sql(const SourceFile& file, ParseResult& out) {
  walk(file.root, [&](TSNode node) {
    const std::optional<std::string_view> type = definition_type(kind(node));
    if (!type) return Visit::descend;
    const std::optional<TSNode> name_at = name_node(node);
    if (!name_at) return Visit::descend;
    const std::string_view name = strip_quotes(node_text(*name_at, file.text));
    if (!is_bounded_name(name, kMaxNameBytes)) return Visit::descend;
    db::Node n = new_node(file, node, std::string(*type), std::string(name),
                          std::string(file.path) + "::" + std::string(name));
    n.signature = std::string(text::trim(first_line(node_text(node, file.text))));
    n.is_exported = true;
    out.nodes.push_back(std::move(n));
    return Visit::skip;
  });
}

}  // namespace zarn::parser
