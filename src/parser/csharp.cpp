// The declarations of C# files, also of the code blocks of Razor files: the body-scoped walk through
// namespaces and preprocessor blocks, with properties that have a body as members of their own kind.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/body_walk.hpp"
#include "parser/declarations.hpp"
#include "parser/doc_comment.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

constexpr std::string_view kLanguage = "csharp";
constexpr std::array<std::string_view, 5> kTypes{"class_declaration", "struct_declaration",
                                                 "record_declaration", "interface_declaration",
                                                 "enum_declaration"};
constexpr std::array<std::string_view, 1> kBodies{"declaration_list"};
constexpr std::array<std::string_view, 3> kCallables{"method_declaration", "constructor_declaration",
                                                     "operator_declaration"};
constexpr std::array<std::string_view, 6> kLookedThrough{"namespace_declaration", "preproc_if",
                                                         "preproc_else",          "preproc_elif",
                                                         "preproc_region",        "preproc_endregion"};
constexpr std::array<std::string_view, 1> kProperties{"property_declaration"};

// An expression body, or a first accessor list with an accessor that has a block or expression body.
bool has_body(TSNode property) {
  if (first_child_of_kind(property, "arrow_expression_clause")) return true;
  const std::optional<TSNode> accessors = first_child_of_kind(property, "accessor_list");
  if (!accessors) return false;
  for (TSNode accessor : children(*accessors))
    if (first_child_of_kind(accessor, "block") || first_child_of_kind(accessor, "arrow_expression_clause"))
      return true;
  return false;
}

// The first line, cut before its first "=>" or "{".
std::string property_signature(std::string_view text) {
  const std::string_view line = first_line(text);
  return std::string(text::trim(line.substr(0, std::min(line.find("=>"), line.find('{')))));
}

bool is_public(TSNode property, std::string_view source) {
  for (TSNode child : children(property))
    if (kind(child) == "modifier" && node_text(child, source) == "public") return true;
  return false;
}

constexpr BodyWalkRules kCSharp{.language = kLanguage,
                                .type_kinds = kTypes,
                                .body_kinds = kBodies,
                                .first_body_only = true,
                                .callable_kinds = kCallables,
                                .looked_through_kinds = kLookedThrough,
                                .member_kinds = kProperties,
                                .member_builder = csharp_property_node};

}  // namespace

std::optional<db::Node> csharp_property_node(TSNode node, std::string_view source, std::string_view path,
                                             std::optional<std::string_view> parent_fqn,
                                             const SiblingTrail& trail) {
  if (!has_body(node)) return std::nullopt;
  std::optional<TSNode> name_node = field(node, "name");
  if (!name_node) name_node = first_child_of_kind(node, "identifier");
  if (!name_node) return std::nullopt;
  const std::string_view name = node_text(*name_node, source);
  if (!is_bounded_name(name, kMaxNameBytes)) return std::nullopt;
  db::Node n = new_node(path, kLanguage, "property", std::string(name),
                        std::string(parent_fqn.value_or(path)) + "::" + std::string(name));
  n.start_line = start_line(node);
  n.end_line = end_line(node);
  const std::string_view body = node_text(node, source);
  n.signature = property_signature(body);
  if (auto type = field(node, "type")) n.return_type = std::string(node_text(*type, source));
  n.docstring = extract_doc_comment(node, trail, source, kLanguage);
  n.is_exported = is_public(node, source);
  n.raw_body = std::string(body);
  return n;
}

void extract_csharp(const SourceFile& file, ParseResult& out) {
  body_walk(file.root, file.text, file.path, kCSharp, std::nullopt, out);
}

}  // namespace zarn::parser
