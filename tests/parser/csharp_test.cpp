#include <gtest/gtest.h>

#include <filesystem>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;
namespace fs = std::filesystem;

TEST(CSharp, SampleGivesItsRowsAndImports) {
  const fs::path samples = fs::path(ZARN_SOURCE_DIR) / "tests/parser/samples";
  const ParseResult r = parse_file(samples / "csharp.cs", samples);
  EXPECT_EQ(rows(r), (List{"class|csharp.cs::Shop", "method|csharp.cs::Shop::Shop",
                           "method|csharp.cs::Shop::Buy", "property|csharp.cs::Shop::Count",
                           "method|csharp.cs::Shop::operator+", "method|csharp.cs::Shop::Dbg",
                           "class|csharp.cs::R", "interface|csharp.cs::IFoo", "method|csharp.cs::IFoo::Go"}));
  // `using IO = System.IO` imports the namespace, not the alias.
  EXPECT_EQ(import_rows(r), (List{"System.Text@1", "System.IO@2"}));
}

// Namespaces and preprocessor blocks are looked through, also inside a type; members come from the first
// declaration list only; destructors, indexers, events, fields and delegates give nothing.
TEST(CSharp, WalkLooksThroughNamespacesAndPreprocessorBlocks) {
  const ParseResult r = parse_source(
      "#if NET\nnamespace App {\n  struct P {\n#region Api\n    public void Go() {}\n#endregion\n#if DEBUG\n"
      "    void Dbg() {}\n#endif\n    ~P() {}\n    int this[int i] => i;\n    event System.Action E;\n"
      "    int field;\n    delegate void D();\n    class Nested { void N() {} }\n  }\n}\n#endif\n"
      "enum Color { Red }\n",
      "p.cs", "");
  EXPECT_EQ(rows(r), (List{"struct|p.cs::P", "method|p.cs::P::Go", "method|p.cs::P::Dbg",
                           "class|p.cs::Nested", "method|p.cs::Nested::N", "enum|p.cs::Color"}));
  EXPECT_EQ(relation_rows(r),
            (List{"p.cs::P -> p.cs::P::Go", "p.cs::P -> p.cs::P::Dbg", "p.cs::Nested -> p.cs::Nested::N"}));
}

TEST(CSharp, PropertiesWithABodyGiveNodes) {
  const ParseResult r = parse_source(
      "class C {\n  public int Auto { get; set; }\n  public int Arrow  => 1;\n  protected int Block {\n"
      "    get { return 1; }\n  }\n  internal int Getter { get => 2; }\n  int Bare { get { return 3; } "
      "}\n}\n",
      "c.cs", "");
  EXPECT_EQ(rows(r), (List{"class|c.cs::C", "property|c.cs::C::Arrow", "property|c.cs::C::Block",
                           "property|c.cs::C::Getter", "property|c.cs::C::Bare"}));
  EXPECT_EQ(named(r, "Arrow").signature, "public int Arrow");
  EXPECT_EQ(named(r, "Block").signature, "protected int Block");
  EXPECT_EQ(named(r, "Block").end_line, 6u);
  EXPECT_EQ(named(r, "Arrow").return_type, "int");
  EXPECT_TRUE(named(r, "Arrow").is_exported);
  for (std::string_view hidden : {"Block", "Getter", "Bare"}) EXPECT_FALSE(named(r, hidden).is_exported);
  EXPECT_EQ(relation_rows(r).size(), 4u);
}

// An operator is named by its operator, not by its type; an attributed method's signature follows its
// attributes; methods are exported by the case of their name alone.
TEST(CSharp, OperatorsAttributesAndExport) {
  const ParseResult r = parse_source(
      "class V {\n  public static V operator -(V a) => a;\n  public static bool operator ==(V a, V b) => "
      "true;\n"
      "  [Obsolete]\n  [Test] public void lower() {}\n  private void Upper() {}\n}\n",
      "v.cs", "");
  EXPECT_EQ(rows(r), (List{"class|v.cs::V", "method|v.cs::V::operator-",
                           "method|v.cs::V::operator==", "method|v.cs::V::lower", "method|v.cs::V::Upper"}));
  EXPECT_EQ(named(r, "lower").signature, "public void lower() {}");
  EXPECT_EQ(named(r, "lower").start_line, 4u);
  EXPECT_FALSE(named(r, "lower").is_exported);
  EXPECT_TRUE(named(r, "Upper").is_exported);
}

// `async` is a modifier in C#, among others: it marks the method, and a word that merely holds it does not.
TEST(CSharp, AsyncModifierMarksTheMethod) {
  const ParseResult r = parse_source(
      "class A {\n  public static async Task Run() {}\n  async void Fire() {}\n  public Task asyncish() => "
      "null;\n}\n",
      "a.cs", "");
  EXPECT_TRUE(named(r, "Run").is_async);
  EXPECT_TRUE(named(r, "Fire").is_async);
  EXPECT_FALSE(named(r, "asyncish").is_async);
}

// Razor code blocks run through the C# walker: the members stay at their file lines, the wrapper class is
// dropped, and a comment with an apostrophe or a brace does not cut the block short.
TEST(CSharp, RazorBlocksGiveTheirMembers) {
  const ParseResult r = parse_source(
      "<h1>@Title</h1>\n@code {\n  // don't { stop here\n  /// Runs it.\n  void Run() { }\n"
      "  public string Title => \"}\";\n}\n",
      "Pages/Home.razor", "");
  EXPECT_EQ(rows(r), (List{"method|Pages/Home.razor::__ZarnRazorComponent::Run",
                           "property|Pages/Home.razor::__ZarnRazorComponent::Title",
                           "component|Pages/Home.razor::Home"}));
  EXPECT_EQ(named(r, "Run").start_line, 5u);
  EXPECT_EQ(named(r, "Run").docstring, "Runs it.");
  EXPECT_EQ(named(r, "Title").language, "razor");
  // Members are not linked from the component; the wrapper's relations stay as the extractor made them.
  EXPECT_EQ(r.relations.size(), 3u);
}

TEST(CSharp, DeepNamespacesAndExpressions) {
  EXPECT_NO_THROW(parse_source(nested("namespace A {\n", "}\n", 20'000), "deep.cs", ""));
  EXPECT_NO_THROW(parse_source("var x = " + nested("(", ")", 50'000) + ";\n", "deep2.cs", ""));
}

}  // namespace
}  // namespace zarn::parser
