#include "ir/codec/json.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"

namespace zarn::ir::codec {
namespace {

constexpr std::string_view kCall = R"({"opcode":"Call","operands":[{"Register":2},{"Literal":"f x"}],)"
                                   R"("span":{"start_line":4,"end_line":4,"start_col":8,"end_col":15}})";

IrInstruction call() {
  return {IrOpcode::Call, {Register{2}, Literal{"f x"}}, {4, 4, 8, 15}};
}

// Every operand and parameter shape, nested.
ZarnIR full_record() {
  IrInstruction fn{IrOpcode::FnDecl,
                   {Modifier{IrOpcode::Async}, TypeRef{"int"}, External{"print"},
                    Params{{{Register{1}, "int", std::nullopt}, {External{"b"}, std::nullopt, "2"}}},
                    Block{{call(), {IrOpcode::Unknown, {}, {}}}}},
                   {0, 9, 0, 1}};
  return {.file_path = "src/a b.py",
          .language = "python",
          .instructions = {fn},
          .mapping_table = {.registers = {{1, "a"}, {4294967295u, "z"}},
                            .externals = {"print", "len"},
                            .node_name = "f",
                            .original_signature = "def f: a, b"},
          .content_hash = "0123456789ab"};
}

TEST(IrJson, WritesCompactFieldOrderedText) {
  EXPECT_EQ(instructions_to_json({call()}), "[" + std::string(kCall) + "]");
  EXPECT_EQ(instructions_to_json({}), "[]");
  const ZarnIR empty{
      .file_path = "a", .language = "go", .mapping_table = {.node_name = "n"}, .content_hash = "h"};
  EXPECT_EQ(to_json(empty),
            R"({"file_path":"a","language":"go","instructions":[],"mapping_table":{"registers":{},)"
            R"("externals":[],"node_name":"n","original_signature":null},"content_hash":"h"})");
  EXPECT_EQ(to_json(full_record()),
            R"({"file_path":"src/a b.py","language":"python","instructions":[{"opcode":"FnDecl","operands":[)"
            R"({"Modifier":"Async"},{"TypeRef":"int"},{"External":"print"},{"Params":[)"
            R"({"name":{"Register":1},"type_ref":"int","default":null},)"
            R"({"name":{"External":"b"},"type_ref":null,"default":"2"}]},{"Block":[)" +
                std::string(kCall) +
                R"(,{"opcode":"Unknown","operands":[],"span":{"start_line":0,"end_line":0,"start_col":0,)"
                R"("end_col":0}}]}],"span":{"start_line":0,"end_line":9,"start_col":0,"end_col":1}}],)"
                R"("mapping_table":{"registers":{"1":"a","4294967295":"z"},"externals":["print","len"],)"
                R"("node_name":"f","original_signature":"def f: a, b"},"content_hash":"0123456789ab"})");
}

TEST(IrJson, EscapesOnlyWhatJsonNeeds) {
  const auto literal = [](std::string text) {
    return instructions_to_json({{IrOpcode::Unknown, {Literal{std::move(text)}}, {}}});
  };
  const std::string json = literal("\"\\/\b\t\n\f\r\x01\x1f\x7f é \xff");
  EXPECT_NE(json.find(R"({"Literal":"\"\\/\b\t\n\f\r\u0001\u001f)"
                      "\x7f é \xEF\xBF\xBD\"}"),
            std::string::npos)
      << json;
}

TEST(IrJson, RoundTrips) {
  const ZarnIR record = full_record();
  EXPECT_EQ(from_json(to_json(record)), record);
  ZarnIR odd = record;
  odd.mapping_table.registers.clear();
  odd.mapping_table.original_signature.reset();
  odd.instructions.front().operands.push_back(Literal{std::string("\x00\x1f\"", 3)});
  EXPECT_EQ(from_json(to_json(odd)), odd);
}

TEST(IrJson, ReadsEveryOtherAcceptedForm) {
  const ZarnIR ir = from_json(R"(
    [ "p", "go",
      [ ["ElseIf", [{"Block": [{"span": [1, 2, 3, 4], "operands": [], "opcode": {"If": null}, "extra": [1]}]},
                    {"Params": [{"name": {"External": "a"}}, [{"Register": 0}, "T", null]]}],
         {"end_col": 4, "start_col": 3, "end_line": 2, "start_line": 1}] ],
      {"node_name": "n", "externals": [], "registers": {"0": "a", "4294967295": "b", "0": "c"},
       "extra": {"deep": [true, false, null, -1.5e3, "s"]}},
      "h" ] )");
  EXPECT_EQ(ir.file_path, "p");
  ASSERT_EQ(ir.instructions.size(), 1u);
  const IrInstruction& outer = ir.instructions[0];
  EXPECT_EQ(outer.opcode, IrOpcode::ElseIf);
  EXPECT_EQ(outer.span, (SourceSpan{1, 2, 3, 4}));
  EXPECT_EQ(std::get<Block>(outer.operands[0]).instructions[0],
            (IrInstruction{IrOpcode::If, {}, {1, 2, 3, 4}}));
  EXPECT_EQ(
      std::get<Params>(outer.operands[1]).params,
      (std::vector<IrParam>{{External{"a"}, std::nullopt, std::nullopt}, {Register{0}, "T", std::nullopt}}));
  EXPECT_EQ(ir.mapping_table.registers, (std::map<uint32_t, std::string>{{0, "c"}, {4294967295u, "b"}}));
  EXPECT_EQ(ir.mapping_table.original_signature, std::nullopt);
}

std::string with_registers(std::string_view registers) {
  return R"({"file_path":"a","language":"go","instructions":[],"mapping_table":{"registers":)" +
         std::string(registers) + R"(,"externals":[],"node_name":"n"},"content_hash":"h"})";
}

std::string with_instruction(std::string_view instruction) {
  return R"({"file_path":"a","language":"go","instructions":[)" + std::string(instruction) +
         R"(],"mapping_table":{"registers":{},"externals":[],"node_name":"n"},"content_hash":"h"})";
}

std::string with_span(std::string_view value) {
  return with_instruction(R"({"opcode":"If","operands":[],"span":{"start_line":)" + std::string(value) +
                          R"(,"end_line":0,"start_col":0,"end_col":0}})");
}

std::string with_operand(std::string_view operand) {
  return with_instruction(R"({"opcode":"If","operands":[)" + std::string(operand) + R"(],"span":[0,0,0,0]})");
}

TEST(IrJson, RefusesWithOneErrorAndTheReason) {
  const std::string valid = with_registers("{}");
  ASSERT_NO_THROW(from_json(valid));
  const std::string too_deep =
      with_registers(R"({"1":"a"},"extra":)" + std::string(2000, '[') + std::string(2000, ']'));
  const struct {
    std::string text;
    std::string_view reason;
  } cases[] = {
      {"", "expected a ZarnIR object"},
      {" \n\t", "expected a ZarnIR object"},
      {"\xEF\xBB\xBF" + valid, "expected a ZarnIR object"},
      {"\"text\"", "expected a ZarnIR object"},
      {"null", "expected a ZarnIR object"},
      {valid + " x", "trailing characters"},
      {valid.substr(0, valid.size() - 1), "expected ',' or '}'"},
      {R"({"file_path":"a","file_path":"b"})", "duplicate field `file_path`"},
      {R"({"file_path":"a","language":"go","instructions":[],"mapping_table":{"registers":{},"externals":[]},)"
       R"("content_hash":"h"})",
       "missing field `node_name`"},
      {R"({"content_hash":"h"})", "missing field `file_path`"},
      {R"(["a","go",[],{"registers":{},"externals":[],"node_name":"n","original_signature":null}])",
       "too few values for ZarnIR"},
      {R"(["a","go",[],{"registers":{},"externals":[],"node_name":"n","original_signature":null},"h",1])",
       "too many values for ZarnIR"},
      {with_registers(R"({"4294967296":"a"})"), "invalid register number `4294967296`"},
      {with_registers(R"({"-1":"a"})"), "invalid register number"},
      {with_registers(R"({"1.5":"a"})"), "invalid register number"},
      {with_registers(R"({"01":"a"})"), "invalid register number"},
      {with_registers(R"({" 1":"a"})"), "invalid register number"},
      {with_registers(R"({"\u0031":"a"})"), "escape in a register number"},
      {with_registers(R"({"1":2})"), "expected '\"'"},
      {with_registers("[]"), "expected registers as an object"},
      {with_span("-1"), "expected an integer from 0 to 4294967295"},
      {with_span("1.5"), "expected an integer from 0 to 4294967295"},
      {with_span("1e2"), "expected an integer from 0 to 4294967295"},
      {with_span("4294967296"), "expected an integer from 0 to 4294967295"},
      {with_span("\"1\""), "expected an integer"},
      {with_instruction(R"({"opcode":"if","operands":[],"span":[0,0,0,0]})"), "unknown opcode `if`"},
      {with_instruction(R"({"opcode":{"If":1},"operands":[],"span":[0,0,0,0]})"), "expected null"},
      {with_instruction(R"({"opcode":{},"operands":[],"span":[0,0,0,0]})"), "empty opcode"},
      {with_instruction(R"({"opcode":32,"operands":[],"span":[0,0,0,0]})"), "expected an opcode"},
      {with_operand(R"({"Register":1,"Literal":"x"})"), "operand with more than one member"},
      {with_operand(R"("Register")"), "expected operand as an object of one member"},
      {with_operand(R"({"Label":"x"})"), "unknown operand `Label`"},
      {with_operand("{}"), "empty operand"},
      {with_operand(R"({"Literal":7})"), "expected '\"'"},
      {with_operand(R"({"Params":[{"name":"a"}]})"), "expected parameter name as an object"},
      {with_operand(R"({"Literal":"\ud800"})"), "lone surrogate"},
      {with_operand("{\"Literal\":\"\xff\"}"), "invalid UTF-8 in a string"},
      {with_operand("{\"Literal\":\"a\nb\"}"), "control character in a string"},
      {too_deep, "nesting too deep"},
  };
  for (const auto& c : cases) {
    try {
      from_json(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "Failed to deserialize ZarnIR");
      ASSERT_EQ(e.causes().size(), 1u);
      EXPECT_TRUE(e.causes()[0].starts_with(c.reason)) << e.causes()[0] << "\n  for: " << c.text;
      EXPECT_NE(e.causes()[0].find(" at line "), std::string::npos);
    }
  }
}

TEST(IrJson, ErrorsNameLineAndColumn) {
  try {
    from_json("{\n  \"file_path\": 1}");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.causes().at(0), "expected '\"' at line 2 column 16");
  }
}

}  // namespace
}  // namespace zarn::ir::codec
