#pragma once
// Internal to the parser layer: the two builders that turn one declaration node into one Node, shared by
// the declaration walkers of many languages. They look only at node kinds, field names and the kinds of
// children; which nodes reach them is the caller's choice, and the caller appends the Node and, for a
// member, its CONTAINS relation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/extractors.hpp"

namespace zarn::parser {

inline constexpr size_t kMaxNameBytes = 200;

// Where a Dart signature stands: its enclosing "method_signature" when there is one, else the signature
// itself, and the next siblings of that anchor (at most three), among which its body is looked for.
struct SignatureAnchor {
  TSNode node;
  std::vector<TSNode> next_siblings;
};
inline constexpr size_t kSignatureBodySiblings = 3;

// A callable: "function", "method" (with a parent fqn), "constructor" or "destructor". A Dart signature
// kind given its anchor spans from the anchor to its body.
std::optional<db::Node> function_node(TSNode node, std::string_view source, std::string_view path,
                                      std::string_view language, std::optional<std::string_view> parent_fqn,
                                      const std::optional<SignatureAnchor>& anchor = std::nullopt);
// A type: "interface", "enum", "struct" or "class", always named under the file.
std::optional<db::Node> type_node(TSNode node, std::string_view source, std::string_view path,
                                  std::string_view language);

bool is_dart_signature_kind(std::string_view kind);
// "operator" and the operator: the child in field "operator", else the child after the keyword.
std::string operator_name(TSNode node, std::string_view source);
// The first line of a declaration's text after its leading annotations, attributes and decorators,
// without trailing "{" and then ":", trimmed.
std::string declaration_signature(TSNode node, std::string_view source);
// True for a "visibility_modifier" child, a first "modifiers" child containing "public", or an upper-case
// first letter of the name.
bool is_exported_declaration(TSNode node, std::string_view source, std::string_view name);

}  // namespace zarn::parser
