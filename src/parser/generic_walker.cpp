// The declarations of the languages without a walker of their own (PHP, Kotlin, Scala, Swift, Dart, OCaml,
// Lua, Zig, Objective-C, F#, PowerShell, Groovy, Julia), recognised by one list of callable kinds and one of
// type kinds across their grammars. A type is the parent of the callables inside it.

#include <array>

#include "parser/declarations.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 23> kCallableKinds{"function",
                                                          "member_defn",
                                                          "function_item",
                                                          "val_definition",
                                                          "value_definition",
                                                          "getter_signature",
                                                          "setter_signature",
                                                          "init_declaration",
                                                          "method_definition",
                                                          "method_declaration",
                                                          "function_signature",
                                                          "operator_signature",
                                                          "deinit_declaration",
                                                          "function_statement",
                                                          "function_definition",
                                                          "method_or_prop_defn",
                                                          "function_declaration",
                                                          "constructor_signature",
                                                          "subscript_declaration",
                                                          "function_or_value_defn",
                                                          "class_method_definition",
                                                          "factory_constructor_signature",
                                                          "constant_constructor_signature"};
constexpr std::array<std::string_view, 18> kTypeKinds{"enum_item",
                                                      "module_defn",
                                                      "struct_item",
                                                      "type_definition",
                                                      "class_interface",
                                                      "class_statement",
                                                      "class_definition",
                                                      "trait_definition",
                                                      "class_declaration",
                                                      "object_definition",
                                                      "module_definition",
                                                      "struct_definition",
                                                      "mixin_declaration",
                                                      "object_declaration",
                                                      "class_implementation",
                                                      "protocol_declaration",
                                                      "interface_declaration",
                                                      "extension_declaration"};

struct Parent {
  TSNode node;  // the type's syntax node, to know when the walk leaves it
  std::string id;
  std::string fqn;
};

std::optional<SignatureAnchor> anchor_of(TSNode node, const WalkPosition& at) {
  if (!is_dart_signature_kind(kind(node))) return std::nullopt;
  const bool in_method = at.parent && kind(*at.parent) == "method_signature";
  return SignatureAnchor{in_method ? *at.parent : node, next_siblings(at, in_method, kSignatureBodySiblings)};
}

}  // namespace

void extract_generic(const SourceFile& file, ParseResult& out) {
  std::vector<Parent> parents;
  const auto enter = [&](TSNode node, const WalkPosition& at) {
    const std::string_view k = kind(node);
    if (contains(kCallableKinds, k)) {
      const Parent* parent = parents.empty() ? nullptr : &parents.back();
      std::optional<db::Node> n = function_node(
          node, file.text, file.path, file.language_name,
          parent ? std::optional<std::string_view>(parent->fqn) : std::nullopt, anchor_of(node, at));
      if (n) {
        if (parent)
          out.relations.push_back({.source_id = parent->id, .target_id = n->id, .type = "CONTAINS"});
        out.nodes.push_back(std::move(*n));
      }
      return parent ? Visit::skip : Visit::descend;  // nothing below a method is walked
    }
    if (contains(kTypeKinds, k)) {
      if (std::optional<db::Node> n = type_node(node, file.text, file.path, file.language_name)) {
        parents.push_back({node, n->id, n->fqn});
        out.nodes.push_back(std::move(*n));
      }
    }
    return Visit::descend;
  };
  const auto leave = [&](TSNode node) {
    if (!parents.empty() && ts_node_eq(parents.back().node, node)) parents.pop_back();
  };
  walk(file.root, enter, leave);
}

void extract_shell(const SourceFile& file, ParseResult& out) {
  for (TSNode child : children(file.root)) {
    if (kind(child) != "function_definition") continue;
    if (std::optional<db::Node> n =
            function_node(child, file.text, file.path, file.language_name, std::nullopt))
      out.nodes.push_back(std::move(*n));
  }
}

}  // namespace zarn::parser
