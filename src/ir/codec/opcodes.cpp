#include "ir/codec/opcodes.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace zarn::ir::codec {
namespace {

struct OpcodeInfo {
  IrOpcode opcode;
  std::string_view name;
  std::string_view keyword;
};

// Every opcode, in ascending order of value.
constexpr std::array<OpcodeInfo, kOpcodeCount> kOpcodes{{
    {IrOpcode::FnDecl, "FnDecl", "function"},
    {IrOpcode::ClassDecl, "ClassDecl", "class"},
    {IrOpcode::InterfaceDecl, "InterfaceDecl", "interface"},
    {IrOpcode::TypeAlias, "TypeAlias", "type"},
    {IrOpcode::EnumDecl, "EnumDecl", "enum"},
    {IrOpcode::ModuleDecl, "ModuleDecl", "module"},
    {IrOpcode::TraitDecl, "TraitDecl", "trait"},
    {IrOpcode::StructDecl, "StructDecl", "struct"},
    {IrOpcode::ImplBlock, "ImplBlock", "impl"},
    {IrOpcode::ConstDecl, "ConstDecl", "const"},
    {IrOpcode::LetDecl, "LetDecl", "let"},
    {IrOpcode::Export, "Export", "export"},
    {IrOpcode::Async, "Async", "async"},
    {IrOpcode::Static, "Static", "static"},
    {IrOpcode::Public, "Public", "public"},
    {IrOpcode::Private, "Private", "private"},
    {IrOpcode::Protected, "Protected", "protected"},
    {IrOpcode::Abstract, "Abstract", "abstract"},
    {IrOpcode::Const, "Const", ""},
    {IrOpcode::Readonly, "Readonly", ""},
    {IrOpcode::Override, "Override", ""},
    {IrOpcode::Virtual, "Virtual", ""},
    {IrOpcode::Unsafe, "Unsafe", "unsafe"},
    {IrOpcode::Mut, "Mut", ""},
    {IrOpcode::If, "If", "if"},
    {IrOpcode::Else, "Else", "else"},
    {IrOpcode::ElseIf, "ElseIf", "else if"},
    {IrOpcode::While, "While", "while"},
    {IrOpcode::For, "For", "for"},
    {IrOpcode::ForIn, "ForIn", "for in"},
    {IrOpcode::ForOf, "ForOf", "for of"},
    {IrOpcode::Loop, "Loop", "loop"},
    {IrOpcode::Match, "Match", "match"},
    {IrOpcode::MatchArm, "MatchArm", "=>"},
    {IrOpcode::Break, "Break", "break"},
    {IrOpcode::Continue, "Continue", "continue"},
    {IrOpcode::Guard, "Guard", ""},
    {IrOpcode::Defer, "Defer", "defer"},
    {IrOpcode::Try, "Try", "try"},
    {IrOpcode::Catch, "Catch", "catch"},
    {IrOpcode::Finally, "Finally", "finally"},
    {IrOpcode::Throw, "Throw", "throw"},
    {IrOpcode::Raise, "Raise", "raise"},
    {IrOpcode::Rescue, "Rescue", "rescue"},
    {IrOpcode::Ensure, "Ensure", "ensure"},
    {IrOpcode::Call, "Call", "call"},
    {IrOpcode::Assign, "Assign", "="},
    {IrOpcode::Return, "Return", "return"},
    {IrOpcode::Yield, "Yield", "yield"},
    {IrOpcode::Await, "Await", "await"},
    {IrOpcode::Lambda, "Lambda", "=>"},
    {IrOpcode::New, "New", "new"},
    {IrOpcode::Spread, "Spread", ""},
    {IrOpcode::Ternary, "Ternary", ""},
    {IrOpcode::Pipeline, "Pipeline", ""},
    {IrOpcode::Index, "Index", ""},
    {IrOpcode::MemberAccess, "MemberAccess", ""},
    {IrOpcode::Import, "Import", "import"},
    {IrOpcode::ImportFrom, "ImportFrom", "from"},
    {IrOpcode::ExportDefault, "ExportDefault", ""},
    {IrOpcode::Use, "Use", "use"},
    {IrOpcode::Require, "Require", "require"},
    {IrOpcode::Include, "Include", "include"},
    {IrOpcode::GenericParam, "GenericParam", ""},
    {IrOpcode::Param, "Param", "param"},
    {IrOpcode::VarDecl, "VarDecl", "var"},
    {IrOpcode::TypeParam, "TypeParam", ""},
    {IrOpcode::WhereClause, "WhereClause", ""},
    {IrOpcode::Implements, "Implements", ""},
    {IrOpcode::Extends, "Extends", ""},
    {IrOpcode::Comment, "Comment", "//"},
    {IrOpcode::Decorator, "Decorator", "@"},
    {IrOpcode::Annotation, "Annotation", "@"},
    {IrOpcode::Pragma, "Pragma", ""},
    {IrOpcode::Attribute, "Attribute", ""},
    {IrOpcode::Spawn, "Spawn", "spawn"},
    {IrOpcode::Channel, "Channel", ""},
    {IrOpcode::Select, "Select", "select"},
    {IrOpcode::Go, "Go", "go"},
    {IrOpcode::Array, "Array", ""},
    {IrOpcode::Object, "Object", ""},
    {IrOpcode::Tuple, "Tuple", ""},
    {IrOpcode::Map, "Map", ""},
    {IrOpcode::Set, "Set", ""},
    {IrOpcode::Unknown, "Unknown", ""},
}};
static_assert(std::ranges::is_sorted(kOpcodes, {}, &OpcodeInfo::opcode));

const OpcodeInfo* find(IrOpcode opcode) {
  const auto it = std::ranges::lower_bound(kOpcodes, opcode, {}, &OpcodeInfo::opcode);
  return it != kOpcodes.end() && it->opcode == opcode ? &*it : nullptr;
}

}  // namespace

std::string_view opcode_name(IrOpcode opcode) {
  const OpcodeInfo* info = find(opcode);
  return info ? info->name : std::string_view{};
}

std::optional<IrOpcode> opcode_from_name(std::string_view name) {
  for (const OpcodeInfo& info : kOpcodes)
    if (info.name == name) return info.opcode;
  return std::nullopt;
}

std::string_view opcode_keyword(IrOpcode opcode) {
  const OpcodeInfo* info = find(opcode);
  return info ? info->keyword : std::string_view{};
}

}  // namespace zarn::ir::codec
