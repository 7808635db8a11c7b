// C and C++: a module Node for the file, the structs, classes and enums, and every function definition,
// contained by its class or else by the module. Prototypes give no Node; quoted includes are the imports.
// The walk goes through every wrapper (namespaces, templates, `extern "C"`, preprocessor blocks), also
// inside a class body: only functions and types stop it.

#include <array>

#include "base/text.hpp"
#include "parser/declarations.hpp"
#include "parser/lines.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 3> kTypeKinds{"struct_specifier", "class_specifier", "enum_specifier"};

// The Node that contains the functions met in the walk: the module, or a type with its member list.
struct Parent {
  std::optional<TSNode> type;  // none for the module
  TSNode members{};            // the type's "field_declaration_list": the only child of the type walked
  std::string id;
  std::string fqn;
};

// The path between the quotes of a `#include "..."`; none for an `#include <...>`.
std::optional<std::string> quoted_include(TSNode include, std::string_view source) {
  const std::optional<TSNode> path = field(include, "path");
  if (!path) return std::nullopt;
  std::string_view text = text::trim(node_text(*path, source));
  if (!text.starts_with('"')) return std::nullopt;
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

void collect_c_includes(const SourceFile& file, std::vector<ImportRecord>& out) {
  walk(file.root, [&](TSNode node) {
    if (kind(node) != "preproc_include") return Visit::descend;
    if (std::optional<std::string> path = quoted_include(node, file.text))
      out.push_back(
          {.module = std::move(*path), .file_path = std::string(file.path), .line = start_line(node)});
    return Visit::skip;
  });
}

void walk_c_cpp(const SourceFile& file, Parent module, ParseResult& out) {
  std::vector<Parent> parents{std::move(module)};
  const auto enter = [&](TSNode node, const WalkPosition& at) {
    const Parent& parent = parents.back();
    if (parent.type && at.parent && ts_node_eq(*at.parent, *parent.type) && !ts_node_eq(node, parent.members))
      return Visit::skip;
    const std::string_view k = kind(node);
    if (contains(kTypeKinds, k)) {
      std::optional<db::Node> type = type_node(node, file.text, file.path, file.language_name);
      if (!type) return Visit::skip;
      const std::optional<TSNode> members = first_child_of_kind(node, "field_declaration_list");
      if (members) parents.push_back({node, *members, type->id, type->fqn});
      out.nodes.push_back(std::move(*type));
      return members ? Visit::descend : Visit::skip;
    }
    if (k == "function_definition") {
      if (std::optional<db::Node> function =
              function_node(node, file.text, file.path, file.language_name, parent.fqn)) {
        out.relations.push_back(
            {.source_id = parent.id, .target_id = function->id, .type = std::string(kContains)});
        out.nodes.push_back(std::move(*function));
      }
      return Visit::skip;
    }
    return k == "function_declarator" ? Visit::skip : Visit::descend;
  };
  const auto leave = [&](TSNode node) {
    if (parents.back().type && ts_node_eq(*parents.back().type, node)) parents.pop_back();
  };
  walk(file.root, enter, leave);
}

}  // namespace

void extract_c_cpp(const SourceFile& file, ParseResult& out) {
  collect_c_includes(file, out.imports);
  db::Node module = new_node(file.path, file.language_name, "module", std::string(file_name(file.path)),
                             std::string(file.path));
  module.start_line = 1;
  module.end_line = end_line(file.root);
  module.is_exported = true;
  Parent parent{.type = std::nullopt, .id = module.id, .fqn = module.fqn};
  out.nodes.push_back(std::move(module));
  walk_c_cpp(file, std::move(parent), out);
}

}  // namespace zarn::parser
