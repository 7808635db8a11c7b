#include "ir/codec/render.hpp"

#include <gtest/gtest.h>

namespace zarn::ir::codec {
namespace {

ZarnIR record(std::vector<IrInstruction> instructions, std::map<uint32_t, std::string> registers = {}) {
  return {.instructions = std::move(instructions), .mapping_table = {.registers = std::move(registers)}};
}

TEST(IrRender, KeywordsOperandsAndBlocks) {
  const IrInstruction fn{IrOpcode::FnDecl, {Block{{{IrOpcode::VarDecl, {Register{0}}, {}}}}}, {}};
  EXPECT_EQ(decode_to_text(record({fn}, {{0, "count"}})), "function {\n    var count\n}\n");
  EXPECT_EQ(decode_to_text(record({fn})), "function {\n    var v0\n}\n");

  // An instruction without a keyword joins the line before, with neither indent nor line feed.
  const IrInstruction ret{
      IrOpcode::Return,
      {Block{{{IrOpcode::Unknown, {Literal{"return"}}, {}}, {IrOpcode::VarDecl, {External{"x"}}, {}}}}},
      {}};
  EXPECT_EQ(decode_to_text(record({ret})), "return {\n return    var x\n}\n");

  const IrInstruction typed{
      IrOpcode::Param,
      {External{"a"}, TypeRef{"int"}, Modifier{IrOpcode::Static}, Modifier{IrOpcode::Readonly}},
      {}};
  EXPECT_EQ(decode_to_text(record({typed})), "param a: int static\n");

  const IrInstruction call{
      IrOpcode::Call,
      {External{"f"}, Params{{{Register{1}, "int", std::nullopt}, {External{"b"}, std::nullopt, "2"}}}},
      {}};
  EXPECT_EQ(decode_to_text(record({call}, {{1, "a"}})), "call f(a: int, b)\n");

  EXPECT_EQ(decode_to_text(record({})), "");
  EXPECT_EQ(decode_to_text(record({{IrOpcode::Unknown, {Literal{"x"}}, {}}})), " x");
}

TEST(IrRender, DeclaredName) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> name;
  } cases[] = {
      {"pub fn parse(input: &str) -> Result", "parse"},
      {"public void doWork(int x)", "doWork"},
      {"class Foo extends Bar", "Foo"},
      {"FUNCTION Main", "Main"},
      {"fn", "fn"},
      {"def café(x):", "café"},
      {"type Point struct", "Point"},
      {"struct", "struct"},
      {"(x)", "x"},
      {"", std::nullopt},
      {"(){} -> ;", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(declared_name(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace zarn::ir::codec
