#include "parser/declarations.hpp"

#include <array>

#include "base/text.hpp"
#include "parser/doc_comment.hpp"
#include "parser/lines.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 7> kDartSignatureKinds{"getter_signature",
                                                              "setter_signature",
                                                              "function_signature",
                                                              "operator_signature",
                                                              "constructor_signature",
                                                              "factory_constructor_signature",
                                                              "constant_constructor_signature"};
// Children that stand before a declaration without being part of its first line.
constexpr std::array<std::string_view, 7> kAnnotationKinds{
    "annotation", "marker_annotation", "attribute_list", "attribute",
    "decorator",  "attribute_item",    "attributes"};
constexpr std::array<std::string_view, 3> kBodyKindsNotBodies{"enum_body", "class_body", "extension_body"};
constexpr uint32_t kSignatureIdentifierDepth = 3;

// The declarator that names a C or C++ function, past pointer and reference declarators.
std::optional<TSNode> innermost_declarator(TSNode declarator) {
  while (kind(declarator) == "pointer_declarator" || kind(declarator) == "reference_declarator") {
    std::optional<TSNode> next;
    if (kind(declarator) == "pointer_declarator") {
      next = field(declarator, "declarator");
    } else {
      for (TSNode child : children(declarator))
        if (ts_node_is_named(child))
          next = child;  // a reference declarator has no field: its last named child
    }
    if (!next) return std::nullopt;
    declarator = *next;
  }
  return declarator;
}

std::optional<TSNode> first_child(TSNode node) {
  for (TSNode child : children(node)) return child;
  return std::nullopt;
}

// Steps 1 and 2 of naming a callable: the first rule that finds a name node wins, then overrides by kind.
std::string function_name(TSNode node, std::string_view source) {
  const std::string_view k = kind(node);
  if (k == "init_declaration") return "init";
  if (k == "deinit_declaration") return "deinit";
  if (k == "subscript_declaration") return "subscript";
  if (k == "operator_signature" || k == "operator_declaration") return operator_name(node, source);
  if (k == "constructor_signature" || k == "factory_constructor_signature" ||
      k == "constant_constructor_signature") {
    std::vector<std::string> parts;
    for (TSNode child : children(node))
      if (kind(child) == "identifier") parts.emplace_back(node_text(child, source));
    if (!parts.empty()) return text::join(parts, ".");
  }
  const auto text_of = [&](std::optional<TSNode> n) { return std::string(node_text(*n, source)); };

  // An F# member is named by the method of its definition, not by "this.Method".
  if (k == "member_defn") {
    if (auto definition = first_child_of_kind(node, "method_or_prop_defn")) node = *definition;
  }
  if (auto name = field(node, "name")) {
    if (kind(*name) == "property_or_ident") {
      if (auto method = field(*name, "method")) return text_of(method);
    }
    return text_of(name);
  }
  if (auto declarator = field(node, "declarator")) {
    if (auto inner = innermost_declarator(*declarator)) {
      if (kind(*inner) == "operator_cast") {
        const std::string_view cast = node_text(*inner, source);
        return std::string(text::trim(cast.substr(0, std::min(cast.find('('), cast.size()))));
      }
      if (auto name = field(*inner, "declarator")) return text_of(name);
    }
  }
  if (auto left = first_child_of_kind(node, "function_declaration_left")) {
    if (auto id = first_child_of_kind(*left, "identifier")) return text_of(id);
  }
  if (auto left = first_child_of_kind(node, "value_declaration_left")) {
    if (auto first = first_child(*left)) return text_of(first);
  }
  if (auto prop = first_child_of_kind(node, "property_or_ident")) {
    if (auto id = first_child_of_kind(*prop, "identifier")) return text_of(id);
    return text_of(prop);
  }
  if (auto binding = first_child_of_kind(node, "let_binding")) {
    if (auto pattern = field(*binding, "pattern")) {
      if (kind(*pattern) == "value_name" || ts_node_child_count(*pattern) == 0) return text_of(pattern);
      return text_of(first_child_of_kind(*pattern, "value_name").value_or(*pattern));
    }
  }
  if (auto name = first_child_of_kind(node, "function_name")) return text_of(name);
  if (auto name = first_child_of_kind(node, "simple_name")) return text_of(name);
  if (auto name = first_child_of_kind(node, "method_name")) return text_of(name);  // OCaml
  if (auto signature = first_child_of_kind(node, "signature")) {
    if (auto id = find_node_by_kind(*signature, "identifier", kSignatureIdentifierDepth)) return text_of(id);
  }
  if (auto id = first_child_of_kind(node, "identifier")) return text_of(id);
  return {};
}

// OCaml binds a type, module or class name one level down; F# holds a type's name in field "type_name" of
// the "type_name" child of its definition.
std::optional<TSNode> ocaml_or_fsharp_type_name(TSNode node) {
  if (auto binding = first_child_of_kind(node, "type_binding")) return field(*binding, "name");
  if (auto binding = first_child_of_kind(node, "module_binding"))
    return first_child_of_kind(*binding, "module_name");
  if (auto binding = first_child_of_kind(node, "class_binding"))
    return first_child_of_kind(*binding, "class_name");
  for (TSNode child : children(node)) {
    if (!kind(child).ends_with("type_defn")) continue;
    if (auto name = first_child_of_kind(child, "type_name")) return field(*name, "type_name");
    break;
  }
  return std::nullopt;
}

std::string function_type(std::string_view k, bool has_parent) {
  if (k == "deinit_declaration") return "destructor";
  if (k == "init_declaration" || k == "constructor_signature" || k == "factory_constructor_signature" ||
      k == "constant_constructor_signature")
    return "constructor";
  return has_parent ? "method" : "function";
}

std::string type_kind(std::string_view k) {
  if (k.find("interface") != std::string_view::npos || k.find("protocol") != std::string_view::npos ||
      k.find("trait") != std::string_view::npos)
    return "interface";
  if (k.find("enum") != std::string_view::npos) return "enum";
  if (k.find("struct") != std::string_view::npos) return "struct";
  return "class";
}

// A Node for the declaration, its lines from `node`.
db::Node declaration(TSNode node, std::string_view path, std::string_view language, std::string type,
                     std::string name, std::string fqn) {
  db::Node n = new_node(path, language, std::move(type), std::move(name), std::move(fqn));
  n.start_line = start_line(node);
  n.end_line = end_line(node);
  return n;
}

// "async" as a child of its own, or as the word of a "modifier" child, as C# writes it.
bool is_async_declaration(TSNode node) {
  if (first_child_of_kind(node, "async")) return true;
  for (TSNode child : children(node))
    if (kind(child) == "modifier" && first_child_of_kind(child, "async")) return true;
  return false;
}

}  // namespace

bool is_dart_signature_kind(std::string_view k) {
  return contains(kDartSignatureKinds, k);
}

std::string operator_name(TSNode node, std::string_view source) {
  if (auto op = field(node, "operator")) return "operator" + std::string(text::trim(node_text(*op, source)));
  bool after_keyword = false;
  for (TSNode child : children(node)) {
    if (after_keyword) return "operator" + std::string(text::trim(node_text(child, source)));
    after_keyword = !ts_node_is_named(child) && kind(child) == "operator";
  }
  return "operator";
}

std::string declaration_signature(TSNode node, std::string_view source) {
  uint32_t start = ts_node_start_byte(node);
  for (TSNode child : children(node)) {
    if (contains(kAnnotationKinds, kind(child))) {
      start = ts_node_end_byte(child);
      continue;
    }
    if (kind(child) != "modifiers") break;
    bool only_annotations = true;
    for (TSNode modifier : children(child)) {
      if (!contains(kAnnotationKinds, kind(modifier))) {
        only_annotations = false;
        break;
      }
      start = ts_node_end_byte(modifier);
    }
    if (!only_annotations) break;
  }
  const std::string_view whole = node_text(node, source);
  const size_t skip = std::min<size_t>(start - ts_node_start_byte(node), whole.size());
  std::string_view line = first_line(text::trim_start(whole.substr(skip)));
  while (line.ends_with('{')) line.remove_suffix(1);
  while (line.ends_with(':')) line.remove_suffix(1);
  return std::string(text::trim(line));
}

bool is_exported_declaration(TSNode node, std::string_view source, std::string_view name) {
  if (first_child_of_kind(node, "visibility_modifier")) return true;
  if (auto modifiers = first_child_of_kind(node, "modifiers")) {
    if (node_text(*modifiers, source).find("public") != std::string_view::npos) return true;
  }
  size_t pos = 0;
  return !name.empty() && text::is_uppercase(text::decode(name, pos));
}

std::optional<db::Node> function_node(TSNode node, std::string_view source, std::string_view path,
                                      std::string_view language, std::optional<std::string_view> parent_fqn,
                                      const SiblingTrail& trail,
                                      const std::optional<SignatureAnchor>& anchor) {
  std::string name = function_name(node, source);
  if (!is_bounded_name(name, kMaxNameBytes)) return std::nullopt;
  const std::string fqn = std::string(parent_fqn.value_or(path)) + "::" + name;
  db::Node n =
      declaration(node, path, language, function_type(kind(node), parent_fqn.has_value()), name, fqn);
  std::string_view body = node_text(node, source);
  if (anchor && is_dart_signature_kind(kind(node))) {
    n.start_line = start_line(anchor->node);
    n.end_line = end_line(anchor->node);
    body = node_text(anchor->node, source);
    for (TSNode sibling : anchor->next_siblings) {
      const std::string_view k = kind(sibling);
      if (!k.ends_with("body") || contains(kBodyKindsNotBodies, k)) continue;
      const uint32_t from = ts_node_start_byte(anchor->node), to = ts_node_end_byte(sibling);
      const bool cuttable = from <= to && to <= source.size() && text::is_char_boundary(source, from) &&
                            text::is_char_boundary(source, to);
      body = cuttable ? source.substr(from, to - from) : node_text(node, source);
      n.end_line = end_line(sibling);
      break;
    }
  }
  n.raw_body = std::string(body);
  n.signature = declaration_signature(node, source);
  if (auto type = field(node, "return_type")) {
    n.return_type = std::string(node_text(*type, source));
  } else if (auto result = field(node, "result")) {
    n.return_type = std::string(node_text(*result, source));
  }
  n.is_exported = is_exported_declaration(node, source, n.name);
  n.is_async = is_async_declaration(node);
  n.docstring = extract_doc_comment(node, trail, source, language);
  return n;
}

std::optional<db::Node> type_node(TSNode node, std::string_view source, std::string_view path,
                                  std::string_view language, const SiblingTrail& trail) {
  std::optional<TSNode> name_node = field(node, "name");
  if (!name_node) name_node = first_child_of_kind(node, "identifier");
  if (!name_node) name_node = first_child_of_kind(node, "simple_name");
  if (!name_node) {
    const std::optional<TSNode> head = first_child_of_kind(node, "type_head");
    name_node = head ? first_child_of_kind(*head, "identifier") : ocaml_or_fsharp_type_name(node);
  }
  if (!name_node) return std::nullopt;
  std::string name(node_text(*name_node, source));
  if (!is_bounded_name(name, kMaxNameBytes)) return std::nullopt;
  db::Node n =
      declaration(node, path, language, type_kind(kind(node)), name, std::string(path) + "::" + name);
  n.signature = declaration_signature(node, source);
  n.raw_body = std::string(node_text(node, source));
  n.is_exported = is_exported_declaration(node, source, n.name);
  n.docstring = extract_doc_comment(node, trail, source, language);
  return n;
}

}  // namespace zarn::parser
