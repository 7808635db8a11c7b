#include "ir/normalize.hpp"

#include <gtest/gtest.h>

namespace zarn::ir::normalize {
namespace {

using parser::Language;

std::map<uint32_t, std::string> registers_of(Language language, std::string_view source) {
  MappingTable table;
  const parser::FlatTree tree = parser::parse_flat_tree(language, source);
  const DeclaredNames names = collect_declared_names(tree, source, language, table);
  EXPECT_EQ(names.size(), table.registers.size());
  for (const auto& [number, name] : table.registers) EXPECT_EQ(names.at(name), number);
  return table.registers;
}

TEST(IrNormalize, DeclaredNamesInOrderOfFirstDeclaration) {
  using R = std::map<uint32_t, std::string>;
  const struct {
    Language language;
    std::string_view source;
    R registers;
  } cases[] = {
      {Language::JavaScript, "const a = 1, b = 2;", {{0, "a"}, {1, "b"}}},
      // Only the pattern's first name; the plain identifiers of a parameter list are no parameters.
      {Language::JavaScript, "const {p, q} = obj; const [r, s] = t;", {{0, "p"}, {1, "r"}}},
      {Language::JavaScript, "function f(a, b) { let len = a; }", {{0, "len"}}},
      {Language::TypeScript,
       "function f(a: number, b?: string) { const c = a; }",
       {{0, "a"}, {1, "b"}, {2, "c"}}},
      {Language::Python,
       "def f(n=1, *, m: int = 2, k: str):\n  for item in items:\n    x += 1\n",
       {{0, "n"}, {1, "m"}, {2, "k"}, {3, "item"}, {4, "x"}}},
      {Language::Python, "len = 3\nself = 4\nNone\nvalue = len\n", {{0, "value"}}},
      {Language::Rust, "fn f(a: u32) { let x = a; { let x = 2; } }", {{0, "a"}, {1, "x"}}},
      {Language::Java, "class A { void f(int p) { int q = p; String self = \"\"; } }", {{0, "p"}, {1, "q"}}},
      {Language::Ruby, "x = 1\ny ||= x\nx = 2\n", {{0, "x"}, {1, "y"}}},
      // A declaration names the first name among its own children: y, before the declarator's x.
      {Language::C, "void f(void) { int x = 1, y; }", {{0, "y"}, {1, "x"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(registers_of(c.language, c.source), c.registers) << c.source;
}

TEST(IrNormalize, BuiltinNames) {
  for (Language language : {Language::Python, Language::Go, Language::Rust, Language::JavaScript}) {
    for (std::string_view name : {"self", "this", "None", "undefined", "super"})
      EXPECT_TRUE(is_builtin_name(name, language)) << name;
  }
  EXPECT_TRUE(is_builtin_name("len", Language::Python));
  EXPECT_TRUE(is_builtin_name("len", Language::Go));
  EXPECT_FALSE(is_builtin_name("len", Language::JavaScript));
  EXPECT_TRUE(is_builtin_name("HashMap", Language::Rust));
  EXPECT_FALSE(is_builtin_name("hashmap", Language::Rust));
  EXPECT_FALSE(is_builtin_name("Self ", Language::Rust));
}

}  // namespace
}  // namespace zarn::ir::normalize
