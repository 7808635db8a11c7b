// Haskell: functions and bindings, one Node for each equation, and data, newtype and type synonym
// declarations. An operator defined in prefix form, `(<+>) a b = ...`, gives no Node. Imports come from
// the generic pass.

#include <fmt/core.h>

#include <array>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

struct Declaration {
  std::string_view kind;
  std::string_view type;
  uint32_t name_child;  // the child that names it when there is no `name` field
};
// The grammar spells the type synonym's kind `type_synomym`.
constexpr std::array<Declaration, 7> kDeclarations{{
    {"function", "function", 0},
    {"bind", "function", 0},
    {"adt", "type_alias", 1},
    {"newtype", "type_alias", 1},
    {"data_type", "type_alias", 1},
    {"type_alias", "type_alias", 1},
    {"type_synomym", "type_alias", 1},
}};

const Declaration* declaration_kind(TSNode node) {
  const std::string_view k = kind(node);
  for (const Declaration& declaration : kDeclarations)
    if (declaration.kind == k) return &declaration;
  return nullptr;
}

std::optional<db::Node> declaration(const SourceFile& file, TSNode node, const Declaration& rule) {
  // A function type, `a -> b`, is a `function` too; it has a `result` field and names nothing.
  if (rule.kind == "function" && field(node, "result")) return std::nullopt;
  std::optional<TSNode> name_node = field(node, "name");
  if (!name_node) name_node = support::child_at(node, rule.name_child);
  if (!name_node) return std::nullopt;
  const std::string_view name = node_text(*name_node, file.text);
  if (!support::is_bounded_name(name) || (rule.type == "function" && name.starts_with('(')))
    return std::nullopt;
  db::Node node_record = support::make_node(file, node, std::string(rule.type), std::string(name),
                                            fmt::format("{}::{}", file.path, name));
  node_record.signature = std::string(text::trim(support::first_line(node_text(node, file.text))));
  node_record.is_exported = true;
  return node_record;
}

}  // namespace

void extract_haskell(const SourceFile& file, ParseResult& out) {
  walk(file.root, [&](TSNode node) {
    const Declaration* rule = ts_node_is_named(node) ? declaration_kind(node) : nullptr;
    if (!rule) return Visit::descend;
    std::optional<db::Node> made = declaration(file, node, *rule);
    if (!made) return Visit::descend;
    out.nodes.push_back(std::move(*made));
    return Visit::skip;
  });
}

}  // namespace zarn::parser
