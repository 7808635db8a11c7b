// C and C++: a module Node for the file, the structs, classes and enums, and every function definition,
// contained by its class or else by the module. Prototypes give no Node; quoted includes are the imports.
// The walk goes through every wrapper (namespaces, templates, `extern "C"`, preprocessor blocks), also
// inside a class body: only functions and types stop it.

#include <array>

#include "base/text.hpp"
#include "parser/body_walk.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 3> kTypes{"struct_specifier", "class_specifier", "enum_specifier"};
constexpr std::array<std::string_view, 1> kBodies{"field_declaration_list"};
constexpr std::array<std::string_view, 1> kCallables{"function_definition"};
constexpr std::array<std::string_view, 1> kLeaves{"function_declarator"};  // prototypes

constexpr BodyWalkRules rules_for(std::string_view language) {
  return {.language = language,
          .type_kinds = kTypes,
          .body_kinds = kBodies,
          .first_body_only = true,
          .callable_kinds = kCallables,
          .leaf_kinds = kLeaves,
          .walk_other_kinds_in_types = true};
}
constexpr BodyWalkRules kC = rules_for("c");
constexpr BodyWalkRules kCpp = rules_for("cpp");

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

}  // namespace

void extract_c_cpp(const SourceFile& file, ParseResult& out) {
  collect_c_includes(file, out.imports);
  const BodyWalkRules& rules = file.language == Language::Cpp ? kCpp : kC;
  db::Node module = new_node(file.path, rules.language, "module", std::string(file_name(file.path)),
                             std::string(file.path));
  module.start_line = 1;
  module.end_line = end_line(file.root);
  module.is_exported = true;
  MemberParent parent{module.id, module.fqn};
  out.nodes.push_back(std::move(module));
  body_walk(file.root, file.text, file.path, rules, std::move(parent), out);
}

}  // namespace zarn::parser
