#include "ir/codec/opcodes.hpp"

#include <gtest/gtest.h>

namespace zarn::ir::codec {
namespace {

using parser::Language;

TEST(IrOpcodes, NamesReadBackAndFollowTheGroups) {
  size_t count = 0;
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    const auto opcode = static_cast<IrOpcode>(value);
    const std::string_view name = opcode_name(opcode);
    if (name.empty()) continue;
    ++count;
    EXPECT_EQ(opcode_from_name(name), opcode) << name;
    // Groups of consecutive values, each from a multiple of 16 (the first from 1), and `Unknown` apart.
    const bool group_start = value % 16 == 0 || value == 1;
    EXPECT_TRUE(value == 255 ||
                (value < 149 && (group_start || !opcode_name(static_cast<IrOpcode>(value - 1)).empty())))
        << name;
  }
  EXPECT_EQ(count, kOpcodeCount);
  EXPECT_EQ(opcode_name(IrOpcode::Const), "Const");
  EXPECT_EQ(static_cast<int>(IrOpcode::ConstDecl), 10);
  EXPECT_EQ(static_cast<int>(IrOpcode::Const), 23);
  EXPECT_EQ(opcode_from_name("if"), std::nullopt);
  EXPECT_EQ(opcode_from_name("If "), std::nullopt);
}

TEST(IrOpcodes, Keywords) {
  EXPECT_EQ(opcode_keyword(IrOpcode::FnDecl), "function");
  EXPECT_EQ(opcode_keyword(IrOpcode::ElseIf), "else if");
  EXPECT_EQ(opcode_keyword(IrOpcode::ForOf), "for of");
  EXPECT_EQ(opcode_keyword(IrOpcode::Lambda), "=>");
  EXPECT_EQ(opcode_keyword(IrOpcode::MatchArm), "=>");
  EXPECT_EQ(opcode_keyword(IrOpcode::Annotation), "@");
  EXPECT_EQ(opcode_keyword(IrOpcode::Comment), "//");
  for (IrOpcode silent : {IrOpcode::Const, IrOpcode::Guard, IrOpcode::MemberAccess, IrOpcode::Unknown})
    EXPECT_EQ(opcode_keyword(silent), "") << opcode_name(silent);
}

IrOpcode lookup(Language language, std::string_view kind) {
  const KindTable table = opcode_table(language);
  const auto it = table.find(kind);
  return it == table.end() ? IrOpcode::Unknown : it->second;
}

TEST(IrKindTable, LanguageEntriesWinOverSharedOnes) {
  EXPECT_EQ(lookup(Language::Haskell, "class_declaration"), IrOpcode::TraitDecl);
  EXPECT_EQ(lookup(Language::Java, "class_declaration"), IrOpcode::ClassDecl);
  EXPECT_EQ(lookup(Language::Kotlin, "for_statement"), IrOpcode::ForIn);
  EXPECT_EQ(lookup(Language::Python, "for_statement"), IrOpcode::For);
  EXPECT_EQ(lookup(Language::Python, "try_statement"), IrOpcode::Try);
  EXPECT_EQ(lookup(Language::CSharp, "property_declaration"), IrOpcode::VarDecl);
  EXPECT_EQ(lookup(Language::Kotlin, "property_declaration"), IrOpcode::VarDecl);
  EXPECT_EQ(lookup(Language::TypeScript, "property_declaration"), IrOpcode::Unknown);
  EXPECT_EQ(lookup(Language::Go, "Comment"), IrOpcode::Unknown);
  EXPECT_EQ(lookup(Language::Go, "comment"), IrOpcode::Comment);
  EXPECT_EQ(lookup(Language::Elixir, "@moduledoc"), IrOpcode::Comment);
  EXPECT_EQ(lookup(Language::Zig, "errdefer_expr"), IrOpcode::Defer);
}

TEST(IrKindTable, SizesAndSharedTables) {
  EXPECT_EQ(opcode_table(Language::Python).size(), 61u);
  for (Language plain : {Language::Bash, Language::OCaml, Language::R, Language::Css, Language::Markdown})
    EXPECT_EQ(opcode_table(plain).size(), 48u);
  EXPECT_EQ(opcode_table(Language::TypeScriptTsx), opcode_table(Language::TypeScript));
  EXPECT_EQ(opcode_table(Language::JavaScriptJsx), opcode_table(Language::JavaScript));
  EXPECT_EQ(opcode_table(Language::Cpp), opcode_table(Language::C));
  EXPECT_NE(opcode_table(Language::JavaScript), opcode_table(Language::TypeScript));
}

}  // namespace
}  // namespace zarn::ir::codec
