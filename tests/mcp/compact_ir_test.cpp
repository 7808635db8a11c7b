#include "mcp/pipeline/compact_ir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ir/dictionary.hpp"

namespace zarn::mcp::pipeline {
namespace {

using ir::IrInstruction;
using ir::IrOpcode;

std::string D(uint32_t r) {
  return std::string(*ir::dictionary::register_word(r));
}
IrInstruction op(IrOpcode opcode, std::vector<ir::IrOperand> operands = {}) {
  return {.opcode = opcode, .operands = std::move(operands), .span = {}};
}
ir::Block block(std::vector<IrInstruction> instructions) {
  return {std::move(instructions)};
}
ir::ZarnIR ir_of(std::vector<IrInstruction> instructions, std::map<uint32_t, std::string> registers = {}) {
  ir::ZarnIR out;
  out.instructions = std::move(instructions);
  out.mapping_table.registers = std::move(registers);
  return out;
}

// export fn f(x: u32) { return x }
IrInstruction exported_fn() {
  return op(IrOpcode::FnDecl,
            {ir::Modifier{IrOpcode::Export}, ir::Register{3},
             ir::Params{{ir::IrParam{.name = ir::Register{4}, .type_ref = "u32", .default_value = "1"}}},
             block({op(IrOpcode::Return, {ir::Register{4}})})});
}

TEST(CompactIr, TheVocabularyHasOneWordForEachOpcodeButUnknown) {
  const KindVocabulary vocabulary = build_kind_vocabulary();
  std::set<uint16_t> opcodes;
  std::set<std::string_view> words;
  for (const auto& [opcode, word] : kind_word_table) {
    opcodes.insert(static_cast<uint16_t>(opcode));
    words.insert(word);
    EXPECT_GE(word.size(), 3u);
    EXPECT_LE(word.size(), 9u);
    EXPECT_TRUE(std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) << word;
    EXPECT_EQ(vocabulary.word(opcode), word);
    if (opcode != IrOpcode::Const) {
      EXPECT_EQ(vocabulary.opcodes.at(word), opcode) << word;
    }
  }
  EXPECT_EQ(opcodes.size(), 84u);
  EXPECT_EQ(words.size(), 83u);
  EXPECT_FALSE(opcodes.contains(255));
  EXPECT_EQ(vocabulary.word(IrOpcode::Const), vocabulary.word(IrOpcode::ConstDecl));
  EXPECT_EQ(vocabulary.opcodes.at("const"), IrOpcode::ConstDecl);
  EXPECT_EQ(vocabulary.word(IrOpcode::Unknown), std::nullopt);
}

TEST(CompactIr, RendersWordsOperandsAndLines) {
  const KindVocabulary vocabulary = build_kind_vocabulary();
  const std::string fn = "func.export " + D(3) + " (" + D(4) + ":u32) ret " + D(4);
  const uint32_t out_of_range =
      static_cast<uint32_t>(ir::dictionary::dictionary().size() - ir::dictionary::kRegisterBase);
  struct Case {
    std::string name;
    std::vector<IrInstruction> instructions;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a block shares its first line", {exported_fn()}, fn},
      {"after other text a block starts a line",
       {op(IrOpcode::VarDecl, {ir::Literal{"x"}}), exported_fn()},
       " x\n" + fn},
      {"nested blocks are indented by depth",
       {op(IrOpcode::ImplBlock,
           {ir::External{"T"}, block({op(IrOpcode::StructDecl, {block({exported_fn()})})})})},
       "impl T\n struct\n  " + fn},
      {"a bare var shows its operand alone", {op(IrOpcode::VarDecl, {ir::Literal{"x"}})}, " x"},
      {"a var with two operands shows its word",
       {op(IrOpcode::VarDecl, {ir::Register{1}, ir::TypeRef{"int"}})},
       "var " + D(1) + ":int"},
      {"an unknown with a block and an operand starts a line",
       {op(IrOpcode::Call, {ir::External{"g"}}), op(IrOpcode::Unknown, {ir::Literal{"u"}, block({})})},
       "call g\n u"},
      {"an unknown with a block alone does not",
       {op(IrOpcode::Call, {ir::External{"g"}}),
        op(IrOpcode::Unknown, {block({op(IrOpcode::Return, {ir::Literal{"1"}})})})},
       "call g ret 1"},
      {"registers past the dictionary are numbered, and nameless as parameters",
       {op(IrOpcode::Assign, {ir::Register{out_of_range},
                              ir::Params{{ir::IrParam{.name = ir::Register{out_of_range}, .type_ref = "int"},
                                          ir::IrParam{.name = ir::External{"rest"}}}}})},
       "assign v" + std::to_string(out_of_range) + " (:int rest)"},
      {"only leading line feeds are dropped",
       {op(IrOpcode::Unknown, {block({op(IrOpcode::FnDecl, {block({})})})})},
       " func"},
      {"no instructions", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_ir_compact(vocabulary, ir_of(c.instructions)).text, c.text) << c.name;
  }
}

TEST(CompactIr, RecordsEachKindAndNamedRegisterOnce) {
  const KindVocabulary vocabulary = build_kind_vocabulary();
  const auto out_of_range = static_cast<uint32_t>(ir::dictionary::dictionary().size());
  const CompactIrText out = render_ir_compact(
      vocabulary,
      ir_of({exported_fn(), exported_fn(),
             op(IrOpcode::Unknown, {ir::Modifier{IrOpcode::Async}, ir::Modifier{IrOpcode::Unknown},
                                    ir::Register{out_of_range}})},
            {{3, "f"}, {4, "x"}, {out_of_range, "far"}}));
  const std::map<IrOpcode, std::string_view> kinds = {
      {IrOpcode::FnDecl, "func"},
      {IrOpcode::Export, "export"},
      {IrOpcode::Async, "async"},  // not written, still entered
      {IrOpcode::Return, "ret"}};
  EXPECT_EQ(out.kinds_used, kinds);
  // The words are views into the dictionary, as the renderer enters them.
  const std::map<uint32_t, RegisterName> registers = {{3, {*ir::dictionary::register_word(3), "f"}},
                                                      {4, {*ir::dictionary::register_word(4), "x"}}};
  EXPECT_EQ(out.registers_used, registers);  // a register past the dictionary shows no word

  const CompactIrText empty = render_ir_compact(vocabulary, ir_of({}));
  EXPECT_TRUE(empty.kinds_used.empty());
  EXPECT_TRUE(empty.registers_used.empty());
}

TEST(CompactIr, OneLegendForSeveralRenderings) {
  const KindVocabulary vocabulary = build_kind_vocabulary();
  CompactLegend legend;
  EXPECT_EQ(render_compact_legend(legend), "");
  legend.add(render_ir_compact(vocabulary, ir_of({exported_fn()}, {{3, "f"}, {4, "x"}})));
  legend.add(render_ir_compact(
      vocabulary,
      ir_of({op(IrOpcode::ConstDecl, {ir::Modifier{IrOpcode::Const}, ir::Register{4}, ir::Literal{"1"}})},
            {{4, "limit"}})));
  legend.add(render_ir_compact(vocabulary, ir_of({op(IrOpcode::Call, {ir::Register{4}})}, {{4, "x"}})));
  EXPECT_EQ(
      render_compact_legend(legend),
      "Legend (kinds): func=FnDecl, const=ConstDecl, export=Export, const=Const, call=Call, ret=Return\n"
      "Legend (names): " +
          D(3) + "=f, " + D(4) + "=x|limit\n");
}

}  // namespace
}  // namespace zarn::mcp::pipeline
