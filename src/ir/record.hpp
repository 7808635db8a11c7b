#pragma once
// The code IR: one piece of source as a tree of instructions, each an opcode with operands and the source
// range it came from, with local names turned into numbered registers. The context pipeline encodes the
// code it sends, the V-REF cache keeps the record's JSON form, and the expansion tool renders it back as
// text. Records are plain values that own everything they hold: any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zarn::ir {

// Groups of sixteen: declarations from 1, modifiers from 16, control flow from 32, error handling from 48,
// expressions from 64, imports from 80, parameters and types from 96, comments from 112, concurrency from
// 128, collections from 144; `Unknown` is 255. No other value is an opcode.
enum class IrOpcode : uint16_t {
  FnDecl = 1,
  ClassDecl = 2,
  InterfaceDecl = 3,
  TypeAlias = 4,
  EnumDecl = 5,
  ModuleDecl = 6,
  TraitDecl = 7,
  StructDecl = 8,
  ImplBlock = 9,
  ConstDecl = 10,
  LetDecl = 11,
  Export = 16,
  Async = 17,
  Static = 18,
  Public = 19,
  Private = 20,
  Protected = 21,
  Abstract = 22,
  Const = 23,
  Readonly = 24,
  Override = 25,
  Virtual = 26,
  Unsafe = 27,
  Mut = 28,
  If = 32,
  Else = 33,
  ElseIf = 34,
  While = 35,
  For = 36,
  ForIn = 37,
  ForOf = 38,
  Loop = 39,
  Match = 40,
  MatchArm = 41,
  Break = 42,
  Continue = 43,
  Guard = 44,
  Defer = 45,
  Try = 48,
  Catch = 49,
  Finally = 50,
  Throw = 51,
  Raise = 52,
  Rescue = 53,
  Ensure = 54,
  Call = 64,
  Assign = 65,
  Return = 66,
  Yield = 67,
  Await = 68,
  Lambda = 69,
  New = 70,
  Spread = 71,
  Ternary = 72,
  Pipeline = 73,
  Index = 74,
  MemberAccess = 75,
  Import = 80,
  ImportFrom = 81,
  ExportDefault = 82,
  Use = 83,
  Require = 84,
  Include = 85,
  GenericParam = 96,
  Param = 97,
  VarDecl = 98,
  TypeParam = 99,
  WhereClause = 100,
  Implements = 101,
  Extends = 102,
  Comment = 112,
  Decorator = 113,
  Annotation = 114,
  Pragma = 115,
  Attribute = 116,
  Spawn = 128,
  Channel = 129,
  Select = 130,
  Go = 131,
  Array = 144,
  Object = 145,
  Tuple = 146,
  Map = 147,
  Set = 148,
  Unknown = 255,
};
inline constexpr size_t kOpcodeCount = 85;

// How deep instructions nest: a top-level instruction is at level 1, and one at this level holds no
// `Block`. The encoder keeps to it and the JSON reader accepts every record that does.
inline constexpr uint32_t kMaxNesting = 256;

struct SourceSpan {
  uint32_t start_line = 0;  // rows and byte columns, all counted from 0, as the grammar gives them
  uint32_t end_line = 0;
  uint32_t start_col = 0;
  uint32_t end_col = 0;

  bool operator==(const SourceSpan&) const = default;
};

struct IrInstruction;
struct IrParam;

// The seven kinds of operand, in their fixed order.
struct Register {
  uint32_t number = 0;
  bool operator==(const Register&) const = default;
};
struct Literal {
  std::string text;
  bool operator==(const Literal&) const = default;
};
struct TypeRef {
  std::string text;
  bool operator==(const TypeRef&) const = default;
};
struct Modifier {
  IrOpcode opcode = IrOpcode::Unknown;
  bool operator==(const Modifier&) const = default;
};
struct Block {
  std::vector<IrInstruction> instructions;  // a nested body, owned
  bool operator==(const Block&) const = default;
};
struct External {
  std::string text;
  bool operator==(const External&) const = default;
};
struct Params {
  std::vector<IrParam> params;
  bool operator==(const Params&) const = default;
};
using IrOperand = std::variant<Register, Literal, TypeRef, Modifier, Block, External, Params>;

using IrParamName = std::variant<Register, External>;

struct IrParam {
  IrParamName name;
  std::optional<std::string> type_ref;
  std::optional<std::string> default_value;  // "default" in JSON

  bool operator==(const IrParam&) const = default;
};

struct IrInstruction {
  IrOpcode opcode = IrOpcode::Unknown;
  std::vector<IrOperand> operands;
  SourceSpan span;

  bool operator==(const IrInstruction&) const = default;
};

struct MappingTable {
  std::map<uint32_t, std::string> registers;  // each number once; ordered, so that output is repeatable
  std::vector<std::string> externals;
  std::string node_name;  // the name of the node whose code was encoded
  std::optional<std::string> original_signature;

  bool operator==(const MappingTable&) const = default;
};

struct ZarnIR {
  std::string file_path;
  std::string language;  // the IR's name of the language: "typescripttsx", "json_manifest", ...
  std::vector<IrInstruction> instructions;
  MappingTable mapping_table;
  std::string content_hash;  // 12 lower-case hex digits over the JSON text of `instructions`

  bool operator==(const ZarnIR&) const = default;
};

}  // namespace zarn::ir
