#include "parser/js_ts/js_ts.hpp"

namespace zarn::parser::js_ts {
namespace {

bool has_child_of_kind(TSNode node, std::string_view wanted) {
  return first_child_of_kind(node, wanted).has_value();
}

}  // namespace

void class_members(TSNode klass, const SourceFile& file, std::string_view owner_id,
                   std::string_view owner_fqn, ParseResult& out) {
  const std::optional<TSNode> body = field(klass, "body");
  if (!body) return;
  // The comment before a member, passing over its decorators.
  std::optional<TSNode> comment;
  for (TSNode member : children(*body)) {
    const std::string_view k = kind(member);
    const std::optional<TSNode> doc = comment;
    if (k != "decorator") comment = member;
    if (k != "method_definition" && k != "public_field_definition" && k != "field_definition") continue;
    // JavaScript's fields name themselves in "property", TypeScript's in "name".
    const std::optional<TSNode> name_node = field(member, k == "field_definition" ? "property" : "name");
    if (!name_node) continue;
    const std::string_view name = node_text(*name_node, file.text);
    if (name.empty() || name == "constructor") continue;
    db::Node node =
        new_js_node(file, member, "method", name, std::string(owner_fqn) + "::" + std::string(name));
    node.signature = signature(member, file.text);
    node.docstring = doc_comment(doc, file.text);
    node.raw_body = std::string(node_text(member, file.text));
    const std::optional<TSNode> access = first_child_of_kind(member, "accessibility_modifier");
    // `#name` is private by the language itself.
    node.is_exported = !(access && node_text(*access, file.text) == "private") && !name.starts_with('#');
    node.is_async = has_child_of_kind(member, "async");
    node.is_test = is_method_test_name(name);
    out.relations.push_back(
        {.source_id = std::string(owner_id), .target_id = node.id, .type = std::string(kContains)});
    out.nodes.push_back(std::move(node));
  }
}

}  // namespace zarn::parser::js_ts
