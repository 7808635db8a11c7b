#include <gtest/gtest.h>

#include <filesystem>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;
namespace fs = std::filesystem;

// Types, the methods of their bodies, and what the body-scoped walk leaves out: members behind wrapper
// nodes, and anything inside a callable.
TEST(JavaRuby, TypesAndTheMethodsOfTheirBodies) {
  struct Case {
    std::string_view path;
    std::string_view source;
    List rows;
    List relations;
  };
  const Case cases[] = {
      {"A.java",
       "class A {\n  A() {}\n  void run() { class Local {} new Object() { void anon() {} }; }\n"
       "  static class Inner { int f() { return 0; } }\n}\n"
       "enum E { X; void m() {} }\ninterface I { void i(); }\nrecord R(int x) { int y() { return x; } }\n",
       {"class|A.java::A", "method|A.java::A::A", "method|A.java::A::run", "class|A.java::Inner",
        "method|A.java::Inner::f", "enum|A.java::E", "interface|A.java::I", "method|A.java::I::i",
        "class|A.java::R", "method|A.java::R::y"},
       {"A.java::A -> A.java::A::A", "A.java::A -> A.java::A::run", "A.java::Inner -> A.java::Inner::f",
        "A.java::I -> A.java::I::i", "A.java::R -> A.java::R::y"}},
      {"s.rb",
       "module Shop\n  class Box\n    def get; end\n    def self.make; end\n    class << self\n      def "
       "hid; end\n"
       "    end\n  end\nend\ndef top; end\ntask do\n  def in_block; end\nend\n",
       {"class|s.rb::Shop", "class|s.rb::Box", "method|s.rb::Box::get", "method|s.rb::Box::make",
        "function|s.rb::top", "function|s.rb::in_block"},
       {"s.rb::Box -> s.rb::Box::get", "s.rb::Box -> s.rb::Box::make"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ParseResult r = parse_source(c.source, c.path, "");
    EXPECT_EQ(rows(r), c.rows);
    EXPECT_EQ(relation_rows(r), c.relations);
  }
}

// The samples, with the imports of the generic pass.
TEST(JavaRuby, SamplesGiveTheirRowsAndImports) {
  const fs::path samples = fs::path(ZARN_SOURCE_DIR) / "tests/parser/samples";
  const ParseResult java = parse_file(samples / "java.java", samples);
  EXPECT_EQ(rows(java),
            (List{"class|java.java::Box", "method|java.java::Box::Box", "method|java.java::Box::get",
                  "enum|java.java::E", "class|java.java::R", "method|java.java::R::y"}));
  EXPECT_EQ(import_rows(java), (List{"java.util.List@1", "app.Util.max@2", "app.sub@3"}));
  const ParseResult ruby = parse_file(samples / "ruby.rb", samples);
  EXPECT_EQ(rows(ruby), (List{"class|ruby.rb::Shop", "class|ruby.rb::Box", "method|ruby.rb::Box::get",
                              "method|ruby.rb::Box::make", "function|ruby.rb::top"}));
  EXPECT_EQ(import_rows(ruby), (List{"json@1", "../lib/util@2", "download@7"}));
}

TEST(JavaRuby, AnnotatedMethodSignatureStartsAfterItsAnnotations) {
  const ParseResult r = parse_source(
      "class A {\n  @Override\n  @SuppressWarnings(\"x\")\n  public String toString() {\n    return \"\";\n  "
      "}\n}\n",
      "A.java", "");
  const db::Node& m = named(r, "toString");
  EXPECT_EQ(m.signature, "public String toString()");
  EXPECT_EQ(m.start_line, 2u);
  EXPECT_EQ(m.end_line, 6u);
  EXPECT_TRUE(m.raw_body->starts_with("@Override"));
}

// Export follows "public" in the first modifiers, else the case of the first letter.
TEST(JavaRuby, ExportFollowsModifiersOrTheName) {
  const ParseResult r =
      parse_source("class a {\n  private void Up() {}\n  private void low() {}\n  public void pub() {}\n}\n",
                   "a.java", "");
  EXPECT_FALSE(named(r, "a").is_exported);
  EXPECT_TRUE(named(r, "Up").is_exported);
  EXPECT_FALSE(named(r, "low").is_exported);
  EXPECT_TRUE(named(r, "pub").is_exported);
}

// Deep nests outside any type are walked with the cursor, and in a long flat run of documented members each
// doc comment is found from the walk, not by asking the tree for siblings; how fast is the benchmark's.
TEST(JavaRuby, DeepAndFlatFilesParseWhole) {
  EXPECT_NO_THROW(parse_source(nested("[", "]\n", 50'000), "deep.rb", ""));
  EXPECT_NO_THROW(parse_source("class A { int x = " + nested("(", ")", 50'000) + "; }", "Deep.java", ""));
  std::string flat = "class A {\n";
  constexpr int kMethods = 20'000;
  for (int i = 0; i < kMethods; ++i)
    flat += "  /** Doc " + std::to_string(i) + ". */\n  void m" + std::to_string(i) + "() {}\n";
  flat += "}\n";
  const ParseResult r = parse_source(flat, "A.java", "");
  ASSERT_EQ(r.nodes.size(), kMethods + 1u);
  EXPECT_EQ(r.nodes.back().docstring, "Doc " + std::to_string(kMethods - 1) + ".");
}

}  // namespace
}  // namespace zarn::parser
