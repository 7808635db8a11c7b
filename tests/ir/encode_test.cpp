#include "ir/codec/encode.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/render.hpp"
#include "ir/ir_test_support.hpp"

namespace zarn::ir::codec {
namespace {

using parser::Language;
using testing::outline;

TEST(IrEncode, InstructionsOfSmallFixtures) {
  const struct {
    Language language;
    std::string_view source;
    std::string_view instructions;
  } cases[] = {
      // The keyword stays as a Literal, the identifier falls back to VarDecl, the semicolon adds nothing.
      {Language::JavaScript, "function f(a) { return x; }",
       R"(FnDecl[Unknown"function" VarDecl=f Unknown[VarDecl=a] Unknown[Return[Unknown"return" VarDecl=x]]])"},
      // Declared locals become registers; parentheses add nothing but their wrapper.
      {Language::JavaScript, "const a = 1, b = 2; (g(a));",
       R"(VarDecl[Unknown"const" VarDecl[VarDecl$0 VarDecl"1"] VarDecl[VarDecl$1 VarDecl"2"]] )"
       R"(Unknown[Unknown[Call[VarDecl=g Unknown[VarDecl$0]]]])"},
      // A property is a register only when the name is a declared local.
      {Language::TypeScript, "function f(a: T) { return a.b; }",
       R"(FnDecl[Unknown"function" VarDecl=f Unknown[Unknown[VarDecl$0 Unknown[TypeAlias:T]]] )"
       R"(Unknown[Return[Unknown"return" MemberAccess[VarDecl$0 VarDecl=b]]]])"},
      {Language::Python, "def f(n=1):\n    for item in items:\n        x += len(item)\n    return x\n",
       R"(FnDecl[Unknown"def" VarDecl=f Unknown[Unknown[VarDecl$0 VarDecl"1"]] Unknown[For[Unknown"for" )"
       R"(VarDecl$1 Unknown"in" VarDecl=items Unknown[Unknown[Unknown[VarDecl$2 Unknown[VarDecl=len )"
       R"(Unknown[VarDecl$1]]]]]] Return[Unknown"return" VarDecl$2]]])"},
      {Language::Go, "package p\nfunc f() { go g() }\n",
       R"(Unknown[Unknown"package" Unknown"p"] FnDecl[Unknown"func" VarDecl=f Unknown[Unknown[)"
       R"(Go[Unknown"go" Call[VarDecl=g]]]]])"},
      {Language::Rust, "fn f(a: u32) -> u32 { let x = a; x }",
       R"(FnDecl[Unknown"fn" VarDecl=f Unknown[Unknown[VarDecl$0 Unknown"u32"]] Unknown"u32" )"
       R"(Unknown[LetDecl[Unknown"let" VarDecl$1 VarDecl$0] VarDecl$1]])"},
      // A Ruby module is transparent: its body never stands under ModuleDecl.
      {Language::Ruby, "module M\n  def f(a)\n    yield a\n  end\nend\n",
       R"(Unknown[Unknown"module" Unknown"M" Unknown[FnDecl[Unknown"def" VarDecl=f Unknown[VarDecl=a] )"
       R"(Unknown[Yield[Unknown"yield" Unknown[VarDecl=a]]] Unknown"end"]] Unknown"end"])"},
      {Language::TypeScript, "", ""},
      {Language::TypeScript, "   \n", ""},
  };
  for (const auto& c : cases) {
    const ZarnIR ir = encode(c.source, c.language, "src/a", "f");
    EXPECT_EQ(outline(ir.instructions), c.instructions) << c.source;
    if (!c.source.empty()) {
      EXPECT_EQ(ir.content_hash, content_hash(instructions_to_json(ir.instructions))) << c.source;
    }
  }
}

TEST(IrEncode, RecordFields) {
  const ZarnIR ir = encode("let total = 1;", Language::TypeScriptTsx, "web/App.tsx", "App");
  EXPECT_EQ(ir.file_path, "web/App.tsx");
  EXPECT_EQ(ir.language, "typescripttsx");
  EXPECT_EQ(ir.mapping_table.node_name, "App");
  EXPECT_EQ(ir.mapping_table.registers, (std::map<uint32_t, std::string>{{0, "total"}}));
  EXPECT_TRUE(ir.mapping_table.externals.empty());
  EXPECT_EQ(ir.mapping_table.original_signature, std::nullopt);
  EXPECT_EQ(ir.content_hash.size(), 12u);

  EXPECT_EQ(encode("x", Language::JavaScriptJsx, "a.jsx", "").language, "javascriptjsx");
  EXPECT_EQ(encode("x", Language::CSharp, "a.cs", "").language, "csharp");
  EXPECT_EQ(encode("x", Language::JsonManifest, "package.json", "").language, "json_manifest");
  // The hash covers the instructions alone.
  EXPECT_EQ(encode("let total = 1;", Language::TypeScriptTsx, "other.tsx", "Other").content_hash,
            ir.content_hash);
}

TEST(IrEncode, WithoutAParse) {
  const ZarnIR empty = encode("", Language::Python, "a.py", "f");
  EXPECT_TRUE(empty.instructions.empty());
  EXPECT_TRUE(empty.mapping_table.registers.empty());
  EXPECT_EQ(empty.content_hash, content_hash(""));
  // BLAKE3 of nothing.
  EXPECT_EQ(content_hash(""), "af1349b9f5f9");

  const ZarnIR markdown = encode("# Title\n", Language::Markdown, "a.md", "doc");
  EXPECT_TRUE(markdown.instructions.empty());
  EXPECT_EQ(markdown.content_hash, content_hash("# Title\n"));
  EXPECT_NE(markdown.content_hash, content_hash("[]"));
}

TEST(IrEncode, SpansAreRowsAndByteColumnsFromZero) {
  const ZarnIR ir = encode("// é\nconst é = 1;", Language::JavaScript, "a.js", "");
  ASSERT_EQ(ir.instructions.size(), 2u);
  EXPECT_EQ(ir.instructions[0].opcode, IrOpcode::Comment);
  EXPECT_EQ(ir.instructions[0].span, (SourceSpan{0, 0, 0, 5}));
  const auto& declarator = std::get<Block>(ir.instructions[1].operands[0]).instructions[1];
  EXPECT_EQ(declarator.span, (SourceSpan{1, 1, 6, 12}));
}

TEST(IrEncode, SyntaxErrorsAreWalkedLikeAnyKind) {
  const ZarnIR ir = encode("function (", Language::JavaScript, "a.js", "");
  EXPECT_FALSE(ir.instructions.empty());
}

size_t nesting(const std::vector<IrInstruction>& list) {
  size_t deepest = 0;
  for (const IrInstruction& instruction : list) {
    for (const IrOperand& operand : instruction.operands)
      if (const auto* block = std::get_if<Block>(&operand))
        deepest = std::max(deepest, nesting(block->instructions));
  }
  return list.empty() ? 0 : deepest + 1;
}

const IrInstruction& deepest_last(const std::vector<IrInstruction>& list) {
  const IrInstruction* at = &list.back();
  while (const auto* block = std::get_if<Block>(&at->operands.front())) at = &block->instructions.back();
  return *at;
}

TEST(IrEncode, DeepTreesStopAtTheLastLevel) {
  constexpr size_t kDepth = 100'000;
  const std::string source = "x = " + std::string(kDepth, '[') + std::string(kDepth, ']') + ";";
  const ZarnIR ir = encode(source, Language::JavaScript, "deep.js", "x");
  EXPECT_EQ(nesting(ir.instructions), kMaxNesting);
  const IrInstruction& last = deepest_last(ir.instructions);
  EXPECT_EQ(last.opcode, IrOpcode::Array);
  ASSERT_TRUE(std::holds_alternative<Literal>(last.operands.front()));
  EXPECT_TRUE(std::get<Literal>(last.operands.front()).text.starts_with("[[["));

  // The whole round: written, read back, rendered.
  const std::string json = to_json(ir);
  EXPECT_EQ(from_json(json), ir);
  EXPECT_FALSE(decode_to_text(ir).empty());
}

// How deep arrays and objects nest in a JSON text.
size_t json_depth(std::string_view json) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\') ++i;
      if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

TEST(IrEncode, LongElseIfChainsReadBack) {
  std::string source = "if (a0) { return f(g(x)); }";
  for (int i = 1; i < 14; ++i) source += " else if (a" + std::to_string(i) + ") { return f(g(x)); }";
  const ZarnIR ir = encode(source, Language::JavaScript, "a.js", "");
  const std::string json = to_json(ir);
  EXPECT_GT(json_depth(json), 127u);
  EXPECT_EQ(from_json(json), ir);
}

TEST(IrEncode, ManyLanguagesRoundTrip) {
  const struct {
    Language language;
    std::string_view source;
  } cases[] = {
      {Language::Java, "class A { int f(int p) { return p + 1; } }"},
      {Language::CSharp, "class A { int P { get; set; } }"},
      {Language::Cpp, "#include <x>\nint main() { for (auto v : vs) {} }"},
      {Language::Kotlin, "fun f() { for (x in xs) println(\"é\\t\") }"},
      {Language::Haskell, "f x = case x of\n  1 -> 2\n"},
      {Language::Elixir, "defmodule M do\n  def f(a), do: a\nend\n"},
      {Language::Css, "a { color: red; }"},
  };
  for (const auto& c : cases) {
    const ZarnIR ir = encode(c.source, c.language, "f", "f");
    EXPECT_FALSE(ir.instructions.empty()) << c.source;
    EXPECT_EQ(from_json(to_json(ir)), ir) << c.source;
  }
}

}  // namespace
}  // namespace zarn::ir::codec
