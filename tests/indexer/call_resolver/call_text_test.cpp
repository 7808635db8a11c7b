#include "indexer/call_resolver/call_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "indexer/call_resolver/receiver_call.hpp"

namespace zarn::indexer::call_resolver {
namespace {

TEST(CallTextTest, ContainerIsTheFirstTwoParts) {
  EXPECT_EQ(container_fqn("src/app.ts::Cart::total"), "src/app.ts::Cart");
  EXPECT_EQ(container_fqn("f::A::B::c"), "f::A");
  EXPECT_EQ(container_fqn("src/app.ts::total"), std::nullopt);
  EXPECT_EQ(container_fqn("total"), std::nullopt);
}

TEST(CallTextTest, DeclaredParameterCounts) {
  struct Case {
    std::string_view name, body, language;
    std::optional<uint32_t> count;
  };
  const Case cases[] = {
      {"add", "fn add(a: i32, b: Vec<(u8, u8)>) -> i32 {", "rust", 2},
      {"run", "def run(self, *args):", "python", std::nullopt},
      {"sum", "int sum(int *p, int n) {", "c", 2},
      {"f", "function f(a, b = 1) {", "javascript", std::nullopt},
      {"f", "function f() {", "javascript", 0},
      {"f", "function f(x?: number) {", "typescript", std::nullopt},
      {"f", "fun f(x: Int?) {", "kotlin", 1},
      {"f", "func f(a: Int?, b: Int) {", "swift", 2},
      {"f", "void f(int a, [int b]) {", "dart", std::nullopt},
      {"f", "void f(int a, {int b}) {", "dart", std::nullopt},
      {"f", "void f(params int[] xs) {", "csharp", std::nullopt},
      {"Map", "Map<K, V>(Pair<K, V> p, int n) {", "java", 2},
      // A decorator first, the declaration on the third line.
      {"get", "@app.route('/x')\n@cached\ndef get(a, b):", "python", 2},
      // Not a declaration: a call on an object.
      {"get", "x = self.get(1)", "python", std::nullopt},
      // The header ends before the name is seen.
      {"f", "class X {\n  f(a) {}", "javascript", std::nullopt},
      {"f", "\n\n\n\n\n\n\n\nfunction f(a) {", "javascript", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declared_param_count(c.name, c.body, c.language), c.count) << c.body;
  }
}

TEST(CallTextTest, ArgumentCounts) {
  const std::string far = "f(" + std::string(4000, 'x') + ")";
  struct Case {
    std::string_view text;
    std::optional<uint32_t> count;
  };
  const Case cases[] = {
      {"f(a, g(b, c), [d, e])", 3},
      {"f()", 0},
      {"f(  )", 0},
      {"f(x < y, z)", 2},
      {"f(Map<A, B> m)", 1},
      {"f(a, b", std::nullopt},
      {far, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(call_arg_count(c.text, 1), c.count) << c.text;
  EXPECT_EQ(call_arg_count("f(a)", 0), std::nullopt);
}

TEST(CallTextTest, DeclarationLineEnd) {
  EXPECT_EQ(declaration_line_end("f", "def f(x):\n    f(x - 1)\n"), 9u);
  EXPECT_EQ(declaration_line_end("f", "@wrap\ndef f(x):\n    f(x)"), 15u);
  EXPECT_EQ(declaration_line_end("g", "def f(x): g(x)"), 14u);  // one line, no declaration of g
}

TEST(CallTextTest, NonTargetNames) {
  for (std::string_view name :
       {"if", "print", "len", "String", "InvalidOperationException", "static_cast", "func", "function"})
    EXPECT_TRUE(is_non_target_call_name(name)) << name;
  for (std::string_view name : {"render", "save", "Print", "iff"})
    EXPECT_FALSE(is_non_target_call_name(name)) << name;
}

TEST(ReceiverTypeTest, TypesReadFromText) {
  struct Case {
    std::string_view variable, text, language;
    std::optional<std::string> type;
  };
  const Case cases[] = {
      {"repo", "var repo = new UserRepo();", "csharp", "UserRepo"},
      {"repo", "var repo = new Generic<int>(x);", "csharp", "Generic"},
      {"repo", "var repo = UserRepo();", "csharp", std::nullopt},
      {"repo", "val repo = UserRepo()", "kotlin", "UserRepo"},
      {"repo", "let repo = UserRepo()", "swift", "UserRepo"},
      {"repo", "val repo = makeRepo()", "kotlin", std::nullopt},
      {"client", "private val client: ApiClient", "kotlin", "ApiClient"},
      {"client", "client: ApiClient", "java", std::nullopt},
      {"orders", "List<Order> orders;", "java", "List"},
      {"orders", "Order[] orders;", "java", "Order"},
      {"order", "Order? order;", "csharp", "Order"},
      {"orders", "return orders;", "java", std::nullopt},
      {"orders", "x = 1 orders", "java", std::nullopt},
      {"n", "int n = count();", "java", "int"},
      {"a", "if (a == b) {}", "kotlin", std::nullopt},
      {"a", "  java.util.Map a;", "java", "Map"},
      // The first occurrence gives nothing, the second does.
      {"repo", "repo.Save();\n    Repo repo;", "java", "Repo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(infer_receiver_type(c.variable, c.text, "", c.language), c.type) << c.text;
    EXPECT_EQ(infer_receiver_type(c.variable, "", c.text, c.language), c.type) << c.text;
  }
  EXPECT_EQ(leading_type_name("System.Text.Builder rest"), "Builder");
  EXPECT_EQ(leading_type_name("var x"), std::nullopt);
  EXPECT_TRUE(is_declaration_keyword("synchronized"));
  EXPECT_FALSE(is_declaration_keyword("Var"));
}

}  // namespace
}  // namespace zarn::indexer::call_resolver
