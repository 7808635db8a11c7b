// The node kinds of each grammar that carry an opcode.

#include <span>

#include "ir/codec/opcodes.hpp"

namespace zarn::ir::codec {
namespace {

using parser::Language;

struct KindEntry {
  std::string_view kind;
  IrOpcode opcode;
};

constexpr KindEntry kCommon[] = {
    {"function_declaration", IrOpcode::FnDecl},
    {"function_definition", IrOpcode::FnDecl},
    {"method_definition", IrOpcode::FnDecl},
    {"method_declaration", IrOpcode::FnDecl},
    {"class_declaration", IrOpcode::ClassDecl},
    {"class_definition", IrOpcode::ClassDecl},
    {"interface_declaration", IrOpcode::InterfaceDecl},
    {"type_alias_declaration", IrOpcode::TypeAlias},
    {"enum_declaration", IrOpcode::EnumDecl},
    {"struct_declaration", IrOpcode::StructDecl},
    {"if_statement", IrOpcode::If},
    {"if_expression", IrOpcode::If},
    {"else_clause", IrOpcode::Else},
    {"elif_clause", IrOpcode::ElseIf},
    {"while_statement", IrOpcode::While},
    {"for_statement", IrOpcode::For},
    {"for_in_statement", IrOpcode::ForIn},
    {"switch_statement", IrOpcode::Match},
    {"switch_case", IrOpcode::MatchArm},
    {"break_statement", IrOpcode::Break},
    {"continue_statement", IrOpcode::Continue},
    {"try_statement", IrOpcode::Try},
    {"catch_clause", IrOpcode::Catch},
    {"finally_clause", IrOpcode::Finally},
    {"throw_statement", IrOpcode::Throw},
    {"call_expression", IrOpcode::Call},
    {"assignment_expression", IrOpcode::Assign},
    {"return_statement", IrOpcode::Return},
    {"yield_expression", IrOpcode::Yield},
    {"await_expression", IrOpcode::Await},
    {"arrow_function", IrOpcode::Lambda},
    {"lambda_expression", IrOpcode::Lambda},
    {"new_expression", IrOpcode::New},
    {"spread_element", IrOpcode::Spread},
    {"ternary_expression", IrOpcode::Ternary},
    {"subscript_expression", IrOpcode::Index},
    {"member_expression", IrOpcode::MemberAccess},
    {"import_statement", IrOpcode::Import},
    {"import_declaration", IrOpcode::Import},
    {"variable_declaration", IrOpcode::VarDecl},
    {"variable_declarator", IrOpcode::VarDecl},
    {"lexical_declaration", IrOpcode::VarDecl},
    {"comment", IrOpcode::Comment},
    {"decorator", IrOpcode::Decorator},
    {"array", IrOpcode::Array},
    {"array_expression", IrOpcode::Array},
    {"object", IrOpcode::Object},
    {"object_expression", IrOpcode::Object},
};
constexpr KindEntry kTypescript[] = {
    {"function_signature", IrOpcode::FnDecl},         {"method_signature", IrOpcode::FnDecl},
    {"abstract_method_definition", IrOpcode::FnDecl}, {"module_declaration", IrOpcode::ModuleDecl},
    {"export_statement", IrOpcode::Export},           {"for_of_statement", IrOpcode::ForOf},
    {"type_parameter", IrOpcode::TypeParam},          {"type_constraint", IrOpcode::WhereClause},
    {"implements_clause", IrOpcode::Implements},      {"extends_clause", IrOpcode::Extends},
};
constexpr KindEntry kJavascript[] = {
    {"export_statement", IrOpcode::Export},
    {"for_of_statement", IrOpcode::ForOf},
    {"class_heritage", IrOpcode::Extends},
};
constexpr KindEntry kPython[] = {
    {"list_comprehension", IrOpcode::For},
    {"dictionary_comprehension", IrOpcode::For},
    {"set_comprehension", IrOpcode::For},
    {"with_statement", IrOpcode::Try},
    {"except_clause", IrOpcode::Catch},
    {"raise_statement", IrOpcode::Raise},
    {"assert_statement", IrOpcode::Call},
    {"yield", IrOpcode::Yield},
    {"lambda", IrOpcode::Lambda},
    {"import_from_statement", IrOpcode::ImportFrom},
    {"global_statement", IrOpcode::VarDecl},
    {"nonlocal_statement", IrOpcode::VarDecl},
    {"decorated_definition", IrOpcode::Decorator},
};
constexpr KindEntry kGo[] = {
    {"interface_type", IrOpcode::InterfaceDecl},
    {"type_declaration", IrOpcode::TypeAlias},
    {"type_spec", IrOpcode::TypeAlias},
    {"struct_type", IrOpcode::StructDecl},
    {"const_declaration", IrOpcode::ConstDecl},
    {"range_clause", IrOpcode::ForIn},
    {"type_switch_statement", IrOpcode::Match},
    {"expression_case", IrOpcode::MatchArm},
    {"default_case", IrOpcode::MatchArm},
    {"defer_statement", IrOpcode::Defer},
    {"func_literal", IrOpcode::Lambda},
    {"import_spec", IrOpcode::Import},
    {"short_var_declaration", IrOpcode::VarDecl},
    {"var_declaration", IrOpcode::VarDecl},
    {"channel_type", IrOpcode::Channel},
    {"send_statement", IrOpcode::Channel},
    {"receive_expression", IrOpcode::Channel},
    {"select_statement", IrOpcode::Select},
    {"go_statement", IrOpcode::Go},
};
constexpr KindEntry kRust[] = {
    {"function_item", IrOpcode::FnDecl},
    {"type_item", IrOpcode::TypeAlias},
    {"enum_item", IrOpcode::EnumDecl},
    {"mod_item", IrOpcode::ModuleDecl},
    {"trait_item", IrOpcode::TraitDecl},
    {"struct_item", IrOpcode::StructDecl},
    {"impl_item", IrOpcode::ImplBlock},
    {"const_item", IrOpcode::ConstDecl},
    {"static_item", IrOpcode::ConstDecl},
    {"let_declaration", IrOpcode::LetDecl},
    {"async_block", IrOpcode::Async},
    {"unsafe_block", IrOpcode::Unsafe},
    {"while_expression", IrOpcode::While},
    {"for_expression", IrOpcode::For},
    {"loop_expression", IrOpcode::Loop},
    {"match_expression", IrOpcode::Match},
    {"match_arm", IrOpcode::MatchArm},
    {"macro_invocation", IrOpcode::Call},
    {"closure_expression", IrOpcode::Lambda},
    {"use_declaration", IrOpcode::Use},
    {"type_parameters", IrOpcode::GenericParam},
    {"where_clause", IrOpcode::WhereClause},
    {"attribute_item", IrOpcode::Attribute},
};
constexpr KindEntry kJava[] = {
    {"constructor_declaration", IrOpcode::FnDecl},
    {"package_declaration", IrOpcode::ModuleDecl},
    {"enhanced_for_statement", IrOpcode::ForIn},
    {"switch_expression", IrOpcode::Match},
    {"switch_label", IrOpcode::MatchArm},
    {"try_with_resources_statement", IrOpcode::Try},
    {"local_variable_declaration", IrOpcode::VarDecl},
    {"field_declaration", IrOpcode::VarDecl},
    {"type_parameter", IrOpcode::TypeParam},
    {"implements_clause", IrOpcode::Implements},
    {"extends_clause", IrOpcode::Extends},
    {"annotation", IrOpcode::Annotation},
    {"marker_annotation", IrOpcode::Annotation},
};
constexpr KindEntry kCsharp[] = {
    {"constructor_declaration", IrOpcode::FnDecl},
    {"namespace_declaration", IrOpcode::ModuleDecl},
    {"for_each_statement", IrOpcode::ForIn},
    {"switch_section", IrOpcode::MatchArm},
    {"using_directive", IrOpcode::Use},
    {"property_declaration", IrOpcode::VarDecl},
    {"type_parameter", IrOpcode::TypeParam},
    {"type_parameter_constraints_clause", IrOpcode::WhereClause},
    {"attribute_list", IrOpcode::Attribute},
};
constexpr KindEntry kC[] = {
    {"class_specifier", IrOpcode::ClassDecl},
    {"enum_specifier", IrOpcode::EnumDecl},
    {"namespace_definition", IrOpcode::ModuleDecl},
    {"struct_specifier", IrOpcode::StructDecl},
    {"preproc_def", IrOpcode::ConstDecl},
    {"preproc_ifdef", IrOpcode::If},
    {"preproc_if", IrOpcode::If},
    {"preproc_else", IrOpcode::Else},
    {"do_statement", IrOpcode::While},
    {"for_range_loop", IrOpcode::ForIn},
    {"preproc_include", IrOpcode::Include},
    {"template_declaration", IrOpcode::GenericParam},
    {"declaration", IrOpcode::VarDecl},
};
constexpr KindEntry kRuby[] = {
    {"method", IrOpcode::FnDecl},
    {"singleton_method", IrOpcode::FnDecl},
    {"class", IrOpcode::ClassDecl},
    {"unless", IrOpcode::If},
    {"until", IrOpcode::While},
    {"case", IrOpcode::Match},
    {"when", IrOpcode::MatchArm},
    {"begin", IrOpcode::Try},
    {"raise", IrOpcode::Raise},
    {"rescue", IrOpcode::Rescue},
    {"ensure", IrOpcode::Ensure},
    {"yield", IrOpcode::Yield},
    {"block", IrOpcode::Lambda},
    {"do_block", IrOpcode::Lambda},
    {"lambda", IrOpcode::Lambda},
    {"require", IrOpcode::Require},
    {"require_relative", IrOpcode::Require},
    {"include", IrOpcode::Include},
    {"attr_accessor", IrOpcode::VarDecl},
    {"attr_reader", IrOpcode::VarDecl},
    {"attr_writer", IrOpcode::VarDecl},
};
constexpr KindEntry kKotlin[] = {
    {"object_declaration", IrOpcode::ClassDecl}, {"enum_class_declaration", IrOpcode::EnumDecl},
    {"package_directive", IrOpcode::ModuleDecl}, {"for_statement", IrOpcode::ForIn},
    {"when_expression", IrOpcode::Match},        {"when_entry", IrOpcode::MatchArm},
    {"try_expression", IrOpcode::Try},           {"catch_block", IrOpcode::Catch},
    {"finally_block", IrOpcode::Finally},        {"throw_expression", IrOpcode::Throw},
    {"lambda_literal", IrOpcode::Lambda},        {"import_directive", IrOpcode::Import},
    {"property_declaration", IrOpcode::VarDecl}, {"type_parameter", IrOpcode::TypeParam},
    {"annotation", IrOpcode::Annotation},
};
constexpr KindEntry kScala[] = {
    {"object_definition", IrOpcode::ClassDecl}, {"enum_definition", IrOpcode::EnumDecl},
    {"package_clause", IrOpcode::ModuleDecl},   {"trait_definition", IrOpcode::TraitDecl},
    {"val_definition", IrOpcode::ConstDecl},    {"for_expression", IrOpcode::For},
    {"match_expression", IrOpcode::Match},      {"case_clause", IrOpcode::MatchArm},
    {"try_expression", IrOpcode::Try},          {"var_definition", IrOpcode::VarDecl},
    {"type_parameter", IrOpcode::TypeParam},    {"annotation", IrOpcode::Annotation},
};
constexpr KindEntry kSwift[] = {
    {"init_declaration", IrOpcode::FnDecl},
    {"deinit_declaration", IrOpcode::FnDecl},
    {"subscript_declaration", IrOpcode::FnDecl},
    {"protocol_declaration", IrOpcode::TraitDecl},
    {"extension_declaration", IrOpcode::ImplBlock},
    {"case_item", IrOpcode::MatchArm},
    {"guard_statement", IrOpcode::Guard},
    {"defer_statement", IrOpcode::Defer},
    {"do_statement", IrOpcode::Try},
    {"throw_expression", IrOpcode::Throw},
    {"closure_expression", IrOpcode::Lambda},
    {"generic_parameter_clause", IrOpcode::GenericParam},
    {"where_clause", IrOpcode::WhereClause},
    {"attribute", IrOpcode::Attribute},
};
constexpr KindEntry kDart[] = {
    {"mixin_declaration", IrOpcode::TraitDecl}, {"export_directive", IrOpcode::Export},
    {"throw_expression", IrOpcode::Throw},      {"function_expression", IrOpcode::Lambda},
    {"import_directive", IrOpcode::Import},     {"type_parameter", IrOpcode::TypeParam},
    {"annotation", IrOpcode::Annotation},
};
constexpr KindEntry kElixir[] = {
    {"def", IrOpcode::FnDecl},
    {"defp", IrOpcode::FnDecl},
    {"defmacro", IrOpcode::FnDecl},
    {"defmodule", IrOpcode::ModuleDecl},
    {"defprotocol", IrOpcode::TraitDecl},
    {"defimpl", IrOpcode::ImplBlock},
    {"for", IrOpcode::For},
    {"case", IrOpcode::Match},
    {"cond", IrOpcode::Match},
    {"with", IrOpcode::Match},
    {"try", IrOpcode::Try},
    {"raise", IrOpcode::Raise},
    {"rescue", IrOpcode::Rescue},
    {"after", IrOpcode::Ensure},
    {"fn", IrOpcode::Lambda},
    {"import", IrOpcode::Import},
    {"alias", IrOpcode::Import},
    {"use", IrOpcode::Use},
    {"require", IrOpcode::Require},
    {"@moduledoc", IrOpcode::Comment},
    {"@doc", IrOpcode::Comment},
    {"spawn", IrOpcode::Spawn},
    {"send", IrOpcode::Channel},
    {"receive", IrOpcode::Channel},
};
constexpr KindEntry kHaskell[] = {
    {"function", IrOpcode::FnDecl},
    {"signature", IrOpcode::FnDecl},
    {"data_declaration", IrOpcode::TypeAlias},
    {"newtype_declaration", IrOpcode::TypeAlias},
    {"type_alias", IrOpcode::TypeAlias},
    {"module_declaration", IrOpcode::ModuleDecl},
    {"class_declaration", IrOpcode::TraitDecl},
    {"instance_declaration", IrOpcode::ImplBlock},
    {"do_expression", IrOpcode::Async},
    {"case_expression", IrOpcode::Match},
    {"alternative", IrOpcode::MatchArm},
    {"guard", IrOpcode::Guard},
    {"lambda", IrOpcode::Lambda},
    {"where", IrOpcode::WhereClause},
    {"deriving", IrOpcode::Implements},
    {"pragma", IrOpcode::Pragma},
};
constexpr KindEntry kLua[] = {
    {"local_function", IrOpcode::FnDecl},
    {"function_definition_statement", IrOpcode::FnDecl},
    {"elseif_clause", IrOpcode::ElseIf},
    {"repeat_statement", IrOpcode::While},
    {"for_numeric_statement", IrOpcode::For},
    {"for_generic_statement", IrOpcode::ForIn},
    {"function_call", IrOpcode::Call},
    {"variable_assignment", IrOpcode::Assign},
    {"local_variable_declaration", IrOpcode::VarDecl},
    {"table_constructor", IrOpcode::Object},
};
constexpr KindEntry kPhp[] = {
    {"namespace_definition", IrOpcode::ModuleDecl},
    {"trait_declaration", IrOpcode::TraitDecl},
    {"foreach_statement", IrOpcode::ForIn},
    {"match_expression", IrOpcode::Match},
    {"case_statement", IrOpcode::MatchArm},
    {"throw_expression", IrOpcode::Throw},
    {"anonymous_function_creation_expression", IrOpcode::Lambda},
    {"use_declaration", IrOpcode::Use},
    {"attribute_list", IrOpcode::Attribute},
};
constexpr KindEntry kZig[] = {
    {"fn_proto", IrOpcode::FnDecl},
    {"fn_decl", IrOpcode::FnDecl},
    {"test_decl", IrOpcode::FnDecl},
    {"enum_literal", IrOpcode::EnumDecl},
    {"container_decl", IrOpcode::StructDecl},
    {"const_decl", IrOpcode::ConstDecl},
    {"if_expr", IrOpcode::If},
    {"while_expr", IrOpcode::While},
    {"for_expr", IrOpcode::For},
    {"switch_expr", IrOpcode::Match},
    {"switch_prong", IrOpcode::MatchArm},
    {"defer_expr", IrOpcode::Defer},
    {"errdefer_expr", IrOpcode::Defer},
    {"try_expr", IrOpcode::Try},
    {"catch_expr", IrOpcode::Catch},
    {"builtin_call_expr", IrOpcode::Call},
    {"var_decl", IrOpcode::VarDecl},
};

// The languages without entries of their own use the shared ones alone.
std::span<const KindEntry> own_entries(Language language) {
  switch (language) {
    case Language::TypeScript:
    case Language::TypeScriptTsx:
      return kTypescript;
    case Language::JavaScript:
    case Language::JavaScriptJsx:
      return kJavascript;
    case Language::Python:
      return kPython;
    case Language::Go:
      return kGo;
    case Language::Rust:
      return kRust;
    case Language::Java:
      return kJava;
    case Language::CSharp:
      return kCsharp;
    case Language::C:
    case Language::Cpp:
      return kC;
    case Language::Ruby:
      return kRuby;
    case Language::Kotlin:
      return kKotlin;
    case Language::Scala:
      return kScala;
    case Language::Swift:
      return kSwift;
    case Language::Dart:
      return kDart;
    case Language::Elixir:
      return kElixir;
    case Language::Haskell:
      return kHaskell;
    case Language::Lua:
      return kLua;
    case Language::Php:
      return kPhp;
    case Language::Zig:
      return kZig;
    default:
      return {};
  }
}

}  // namespace

KindTable opcode_table(Language language) {
  KindTable table;
  for (const KindEntry& entry : kCommon) table[entry.kind] = entry.opcode;
  for (const KindEntry& entry : own_entries(language)) table[entry.kind] = entry.opcode;
  return table;
}

}  // namespace zarn::ir::codec
