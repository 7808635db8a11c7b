#include "ir/normalize.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "ir/dictionary.hpp"

namespace zarn::ir::normalize {
namespace {

using parser::FlatNode;
using parser::FlatTree;
using parser::Language;
using Kinds = std::span<const std::string_view>;

constexpr std::string_view kScriptDeclarations[] = {"variable_declarator"};
constexpr std::string_view kPythonDeclarations[] = {"assignment", "augmented_assignment", "for_statement"};
constexpr std::string_view kGoDeclarations[] = {"var_spec", "const_spec", "short_var_declaration"};
constexpr std::string_view kRustDeclarations[] = {"let_declaration", "closure_parameters", "parameter"};
constexpr std::string_view kJvmDeclarations[] = {"variable_declarator", "local_variable_declaration",
                                                 "property_declaration", "val_definition", "var_definition"};
constexpr std::string_view kCDeclarations[] = {"declaration", "init_declarator"};
constexpr std::string_view kRubyDeclarations[] = {"assignment", "operator_assignment"};
constexpr std::string_view kLuaDeclarations[] = {"local_variable_declaration", "variable_assignment"};
constexpr std::string_view kPhpDeclarations[] = {"simple_variable", "assignment_expression"};
constexpr std::string_view kOtherDeclarations[] = {"assignment", "variable_declarator", "let_declaration",
                                                   "var_declaration", "local_variable_declaration"};

constexpr std::string_view kParameterKinds[] = {
    "parameter",          "rest_parameter",     "typed_parameter",    "formal_parameter",
    "simple_parameter",   "keyword_argument",   "default_parameter",  "pattern_parameter",
    "required_parameter", "optional_parameter", "identifier_pattern", "typed_default_parameter"};

constexpr std::string_view kDeclarationNames[] = {"name", "identifier", "shorthand_property_identifier"};
constexpr std::string_view kParameterNames[] = {"name", "identifier"};
constexpr std::string_view kPatterns[] = {"pattern", "array_pattern", "object_pattern"};
constexpr std::string_view kPatternNames[] = {"identifier", "shorthand_property_identifier_pattern"};

constexpr std::string_view kSharedBuiltins[] = {"true", "null", "None",      "self",  "this", "Self",
                                                "nil",  "cls",  "undefined", "false", "super"};
constexpr std::string_view kPythonBuiltins[] = {
    "len",    "zip",       "map",       "int",       "str",        "set",       "type",
    "bool",   "list",      "dict",      "print",     "range",      "float",     "tuple",
    "filter", "enumerate", "Exception", "TypeError", "isinstance", "ValueError"};
constexpr std::string_view kGoBuiltins[] = {"fmt",  "int",  "len",   "cap",   "new",    "bool",   "byte",
                                            "rune", "make", "error", "panic", "string", "append", "recover"};
constexpr std::string_view kRustBuiltins[] = {
    "Rc",    "Ok",     "Vec",    "Box",    "Arc",    "Err",     "Some",    "None",    "todo",
    "panic", "String", "Option", "Result", "format", "HashMap", "HashSet", "println", "unimplemented"};

Kinds declaration_kinds(Language language) {
  switch (language) {
    case Language::TypeScript:
    case Language::TypeScriptTsx:
    case Language::JavaScript:
    case Language::JavaScriptJsx:
      return kScriptDeclarations;
    case Language::Python:
      return kPythonDeclarations;
    case Language::Go:
      return kGoDeclarations;
    case Language::Rust:
      return kRustDeclarations;
    case Language::Java:
    case Language::CSharp:
    case Language::Kotlin:
    case Language::Scala:
    case Language::Dart:
      return kJvmDeclarations;
    case Language::C:
    case Language::Cpp:
      return kCDeclarations;
    case Language::Ruby:
      return kRubyDeclarations;
    case Language::Lua:
      return kLuaDeclarations;
    case Language::Php:
      return kPhpDeclarations;
    default:
      return kOtherDeclarations;
  }
}

Kinds own_builtins(Language language) {
  switch (language) {
    case Language::Python:
      return kPythonBuiltins;
    case Language::Go:
      return kGoBuiltins;
    case Language::Rust:
      return kRustBuiltins;
    default:
      return {};
  }
}

bool contains(Kinds kinds, std::string_view kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

// Keywords share their text with named kinds ("identifier" never, but "name" or "pattern" may): only named
// nodes count.
bool is_named(const FlatNode& node, Kinds kinds) {
  return node.named && contains(kinds, node.kind);
}

template <typename Match>
const FlatNode* first_child(const FlatTree& tree, const FlatNode& node, Match&& match) {
  for (uint32_t i = node.first_child; i != FlatNode::kNone; i = tree.nodes[i].next_sibling) {
    if (const FlatNode* found = match(tree.nodes[i])) return found;
  }
  return nullptr;
}

// The declared name: a direct child that is a name, or the first name inside a destructuring pattern.
const FlatNode* declared_name(const FlatTree& tree, const FlatNode& declaration) {
  return first_child(tree, declaration, [&](const FlatNode& child) -> const FlatNode* {
    if (is_named(child, kDeclarationNames)) return &child;
    if (!is_named(child, kPatterns)) return nullptr;
    return first_child(
        tree, child, [](const FlatNode& inner) { return is_named(inner, kPatternNames) ? &inner : nullptr; });
  });
}

const FlatNode* parameter_name(const FlatTree& tree, const FlatNode& parameter) {
  return first_child(tree, parameter, [](const FlatNode& child) {
    return is_named(child, kParameterNames) ? &child : nullptr;
  });
}

}  // namespace

bool is_builtin_name(std::string_view name, Language language) {
  return contains(kSharedBuiltins, name) || contains(own_builtins(language), name);
}

DeclaredNames collect_declared_names(const FlatTree& tree, std::string_view source, Language language,
                                     MappingTable& table) {
  DeclaredNames declared;
  const auto declare = [&](const FlatNode* name_node) {
    if (!name_node || name_node->end_byte <= name_node->start_byte) return;
    const std::string_view name =
        source.substr(name_node->start_byte, name_node->end_byte - name_node->start_byte);
    if (is_builtin_name(name, language)) return;
    if (!declared.contains(name)) declared.emplace(name, dictionary::intern_string(table, name));
  };
  const Kinds declarations = declaration_kinds(language);
  // The nodes are stored in pre-order, which is the order names are numbered in.
  for (const FlatNode& node : tree.nodes) {
    if (!node.named) continue;
    if (contains(declarations, node.kind)) declare(declared_name(tree, node));
    if (contains(kParameterKinds, node.kind)) declare(parameter_name(tree, node));
  }
  return declared;
}

}  // namespace zarn::ir::normalize
