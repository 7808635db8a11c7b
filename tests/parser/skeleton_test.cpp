#include "parser/skeleton.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn::parser::skeleton {
namespace {

// `count` lines "  line <i>;", each ending in a line feed.
std::string numbered_lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "  line " + std::to_string(i) + ";\n";
  return out;
}

struct Case {
  const char* label;
  db::Node node;
  std::string minimal;
  std::string standard;
};

void expect_renders(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(render_skeleton(c.node, DetailLevel::Minimal), c.minimal);
    EXPECT_EQ(render_skeleton(c.node, DetailLevel::Standard), c.standard);
  }
}

TEST(Skeleton, ScriptGroup) {
  expect_renders({
      {"function with signature and doc",
       {.type = "function",
        .name = "add",
        .start_line = 3,
        .end_line = 7,
        .signature = "export function add(a: number, b: number): number",
        .docstring = "Adds two numbers.\nReturns the sum.",
        .is_exported = true,
        .language = "typescript"},
       "export function add(a: number, b: number): number { /* 4 lines */ }",
       "  /**\n   * Adds two numbers. Returns the sum.\n   */\n"
       "export function add(a: number, b: number): number {\n  // [4 lines — implementation hidden]\n}"},
      {"async method, header synthesized",
       {.type = "method",
        .name = "load",
        .start_line = 9,
        .end_line = 9,
        .is_async = true,
        .language = "vue"},
       "async function load() { /* 0 lines */ }",
       "async function load() {\n  // [0 lines — implementation hidden]\n}"},
      {"class: minimal ignores the signature",
       {.type = "class",
        .name = "Store",
        .start_line = 1,
        .end_line = 20,
        .signature = "export class Store extends Base",
        .docstring = "Holds items.",
        .is_exported = true,
        .language = "javascript"},
       "export class Store { /* 19 lines */ }",
       "/**\n * Holds items.\n */\nexport class Store extends Base {\n  // [19 lines — body hidden]\n}"},
      {"interface outlines its body",
       {.type = "interface",
        .name = "Shape",
        .start_line = 1,
        .end_line = 5,
        .is_exported = true,
        .raw_body = "export interface Shape {\n  area(): number;\n  // the label\n  name: string;\n}",
        .language = "typescript"},
       "export interface Shape { /* 4 members */ }",
       "export interface Shape {\n  area(): number;\n  name: string;\n}"},
      {"enum without a body outlines its name",
       {.type = "enum", .name = "Mode", .start_line = 1, .end_line = 4, .language = "typescript"},
       "Mode",
       "Mode"},
  });
}

TEST(Skeleton, CAndJvmGroups) {
  const std::string allman_struct =
      "struct Point\n{\n    int x;\n    int y;\n    int length() const\n    {\n        return x;\n    }\n};";
  expect_renders({
      {"C function",
       {.type = "function",
        .name = "dup",
        .start_line = 4,
        .end_line = 9,
        .signature = "char *dup(const char *s)",
        .language = "c"},
       "char *dup(const char *s) { /* 5 lines */ }",
       "char *dup(const char *s) {\n    // [5 lines — implementation hidden]\n}"},
      {"C++ struct with its brace on the next line shows its members",
       {.type = "struct",
        .name = "Point",
        .start_line = 1,
        .end_line = 9,
        .raw_body = allman_struct,
        .language = "cpp"},
       "Point { /* 8 lines */ }",
       "struct Point\n{\n    int x;\n    int y;\n    int length() const\n    { … }\n};"},
      {"Java method with doc",
       {.type = "method",
        .name = "size",
        .start_line = 10,
        .end_line = 12,
        .signature = "public int size()",
        .docstring = "The count.",
        .language = "java"},
       "public int size() { /* 2 lines */ }",
       "/** The count. */\npublic int size() {\n    // [2 lines — implementation hidden]\n}"},
      {"C# class with its brace on the next line shows its members",
       {.type = "class",
        .name = "Account",
        .start_line = 1,
        .end_line = 9,
        .signature = "public class Account",
        .raw_body = "public class Account\n{\n    // The owner.\n    public string Owner { get; set; }\n"
                    "    public void Close()\n    {\n        closed = true;\n    }\n}",
        .language = "csharp"},
       "public class Account { /* 8 lines */ }",
       "public class Account\n{\n    public string Owner { get; set; }\n    public void Close()\n    { … "
       "}\n}"},
      {"C# class under an attribute shows its members",
       {.type = "class",
        .name = "Entry",
        .start_line = 1,
        .end_line = 5,
        .raw_body = "[Serializable]\npublic class Entry\n{\n    public int Id;\n}",
        .language = "csharp"},
       "Entry { /* 4 lines */ }",
       "[Serializable]\npublic class Entry\n{\n    public int Id;\n}"},
      {"one-line property is in expression form",
       {.type = "property",
        .name = "Count",
        .start_line = 5,
        .end_line = 5,
        .signature = "public int Count",
        .docstring = "Items held.",
        .raw_body = "public int Count { get; }",
        .language = "csharp"},
       "public int Count",  // on one line: the signature alone, never longer than the code
       "public int Count"},
      {"property with accessor blocks",
       {.type = "property",
        .name = "Count",
        .start_line = 5,
        .end_line = 8,
        .signature = "public int Count",
        .raw_body = "public int Count\n{\n    get { return n; }\n}",
        .language = "csharp"},
       "public int Count { /* 3 lines */ }",
       "public int Count {\n    // [3 lines — implementation hidden]\n}"},
      {"property whose first line holds =>",
       {.type = "property",
        .name = "Empty",
        .start_line = 2,
        .end_line = 3,
        .raw_body = "public bool Empty =>\n    n == 0;",
        .language = "csharp"},
       "Empty => ...;",
       "Empty => ...;"},
  });
}

TEST(Skeleton, RustAndGoGroupsNameEachKindByItsKeyword) {
  expect_renders({
      {"Rust function with doc",
       {.type = "function",
        .name = "parse",
        .start_line = 1,
        .end_line = 30,
        .signature = "pub fn parse(input: &str) -> Result<Ast>",
        .docstring = "Parses input.",
        .is_exported = true,
        .language = "rust"},
       "pub fn parse(input: &str) -> Result<Ast> { /* 29 lines */ }",
       "/// Parses input.\npub fn parse(input: &str) -> Result<Ast> {\n    // [29 lines — implementation "
       "hidden]\n}"},
      {"Rust enum drops its attribute",
       {.type = "enum",
        .name = "Color",
        .start_line = 1,
        .end_line = 5,
        .is_exported = true,
        .raw_body = "#[derive(Debug)]\npub enum Color {\n    /// Warm.\n    Red,\n    Green,\n}",
        .language = "rust"},
       "pub enum Color { /* ... */ }",
       "pub enum Color {\n    Red,\n    Green,\n}"},
      {"Rust trait without a body",
       {.type = "trait", .name = "Draw", .start_line = 1, .end_line = 3, .language = "rust"},
       "trait Draw { /* ... */ }",
       "trait Draw {}"},
      {"Rust struct",
       {.type = "struct",
        .name = "Point",
        .start_line = 1,
        .end_line = 1,
        .is_exported = true,
        .language = "rust"},
       "pub struct Point { /* ... */ }",
       "pub struct Point {}"},
      {"Go method with doc",
       {.type = "method",
        .name = "Start",
        .start_line = 1,
        .end_line = 9,
        .signature = "func (s *Server) Start() error",
        .docstring = "Start runs the server.",
        .language = "go"},
       "func (s *Server) Start() error { /* 8 lines */ }",
       "// Start runs the server.\nfunc (s *Server) Start() error {\n\t// [8 lines — implementation "
       "hidden]\n}"},
      {"Go interface",
       {.type = "interface",
        .name = "Reader",
        .start_line = 1,
        .end_line = 3,
        .raw_body = "type Reader interface {\n\tRead(p []byte) (int, error)\n}",
        .language = "go"},
       "type Reader interface { /* ... */ }",
       "type Reader interface {\n\tRead(p []byte) (int, error)\n}"},
      {"Go struct without a body",
       {.type = "struct", .name = "Config", .start_line = 1, .end_line = 4, .language = "go"},
       "type Config struct { /* ... */ }",
       "type Config struct {}"},
  });
}

TEST(Skeleton, RubyAndPythonGroups) {
  expect_renders({
      {"Ruby method ignores its doc",
       {.type = "method",
        .name = "greet",
        .start_line = 2,
        .end_line = 4,
        .docstring = "Says hi.",
        .language = "ruby"},
       "def greet\n  # 2 lines\nend",
       "def greet\n  # [2 lines — implementation hidden]\nend"},
      {"Ruby class collapses methods with bodies and keeps one-line ones",
       {.type = "class",
        .name = "Greeter",
        .start_line = 1,
        .end_line = 9,
        .signature = "class Greeter",
        .raw_body = "class Greeter\n  attr_reader :name\n\n  def greet\n    puts name\n  end\n\n"
                    "  def to_s; name; end\nend",
        .language = "ruby"},
       "class Greeter\n  # 8 lines\nend",
       "class Greeter\n  attr_reader :name\n  def greet … end\n  def to_s; name; end\nend"},
      {"Elixir module",
       {.type = "module", .name = "Shop", .start_line = 1, .end_line = 3, .language = "elixir"},
       "Shop\n  # 2 lines\nend",
       "Shop"},
      {"Python function: the doc is followed by a blank line",
       {.type = "function",
        .name = "load",
        .start_line = 1,
        .end_line = 6,
        .signature = "def load(path: str) -> bytes:",
        .docstring = "Reads a file.\n\nReturns its bytes.\nUnused fourth line.",
        .language = "python"},
       "def load(path: str) -> bytes:\n    ...  # 5 lines",
       "def load(path: str) -> bytes:\n    \"\"\"Reads a file.  Returns its bytes.\"\"\"\n\n"
       "    ...  # [5 lines — implementation hidden]"},
      {"Python class",
       {.type = "class", .name = "Cache", .start_line = 1, .end_line = 10, .language = "python"},
       "class Cache:\n    ...  # 9 lines",
       "class Cache:\n    ...  # [9 lines — body hidden]"},
  });
}

TEST(Skeleton, FallbacksOutsideTheGroupsAndTheirTypes) {
  expect_renders({
      {"style-sheet rule with a signature",
       {.type = "function",
        .name = "x",
        .start_line = 1,
        .end_line = 3,
        .signature = ".btn:hover",
        .raw_body = ".btn:hover {\n  color: red;\n}",
        .language = "css"},
       ".btn:hover",
       ".btn:hover"},
      {"style-sheet rule without one takes the body's first line",
       {.type = "function",
        .name = "x",
        .start_line = 1,
        .end_line = 3,
        .raw_body = ".a {\r\n  color: red;\r\n}",
        .language = "css"},
       ".a {",
       ".a {"},
      {"document section without a body",
       {.type = "section", .name = "Usage", .start_line = 1, .end_line = 9, .language = "markdown"},
       "Usage",
       "Usage"},
      {"unlisted type takes the signature",
       {.type = "const", .name = "MAX", .signature = "pub const MAX: usize = 8;", .language = "rust"},
       "pub const MAX: usize = 8;",
       "pub const MAX: usize = 8;"},
      {"unlisted type without a signature takes the name",
       {.type = "variable", .name = "limit", .raw_body = "var limit = 3", .language = "go"},
       "limit",
       "limit"},
      {"end before start hides 0 lines",
       {.type = "function", .name = "f", .start_line = 9, .end_line = 4, .language = "c"},
       "f { /* 0 lines */ }",
       "f {\n    // [0 lines — implementation hidden]\n}"},
  });
}

TEST(Skeleton, DetailedExcerptsEndWithTheirNotes) {
  const db::Node script{.type = "function",
                        .name = "run",
                        .start_line = 1,
                        .end_line = 40,
                        .docstring = "Runs.",
                        .raw_body = numbered_lines(30),
                        .language = "typescript"};
  EXPECT_EQ(render_skeleton(script, DetailLevel::Detailed), "/**\n * Runs.\n */\n" + numbered_lines(30));

  db::Node longer = script;
  longer.raw_body = numbered_lines(31);
  longer.docstring.reset();
  std::string first30 = numbered_lines(30);
  first30.pop_back();
  EXPECT_EQ(render_skeleton(longer, DetailLevel::Detailed), first30 + "\n  // [9 more lines...]\n}");

  struct Detailed {
    const char* label;
    db::Node node;
    std::string expected;
  };
  const Detailed cases[] = {
      {"C body shorter than the excerpt says 0 more",
       {.type = "function",
        .name = "f",
        .start_line = 1,
        .end_line = 2,
        .raw_body = "int f() {\n}",
        .language = "c"},
       "int f() {\n}\n    // [0 more lines...]"},
      {"Go",
       {.type = "function",
        .name = "f",
        .start_line = 1,
        .end_line = 35,
        .raw_body = "func f() {\n}",
        .language = "go"},
       "func f() {\n}\n// [4 more lines...]"},
      {"Ruby",
       {.type = "method",
        .name = "f",
        .start_line = 1,
        .end_line = 2,
        .raw_body = "def f\nend",
        .language = "ruby"},
       "def f\nend\n  # [0 more lines...]"},
      {"Script class",
       {.type = "class",
        .name = "A",
        .start_line = 1,
        .end_line = 3,
        .raw_body = "class A {\n}",
        .language = "javascript"},
       "class A {\n}\n  // [... 2 total lines]"},
      {"Python class: two spaces before total",
       {.type = "class",
        .name = "A",
        .start_line = 1,
        .end_line = 3,
        .raw_body = "class A:\n    pass\n",
        .language = "python"},
       "class A:\n    pass\n    # [...2  total lines]"},
      {"Python function",
       {.type = "function",
        .name = "f",
        .start_line = 1,
        .end_line = 2,
        .raw_body = "def f():\n    pass",
        .language = "python"},
       "def f():\n    pass\n  # [0 more lines...]"},
      {"expression-form property",
       {.type = "property",
        .name = "P",
        .start_line = 1,
        .end_line = 1,
        .raw_body = "int P => 1;",
        .language = "kotlin"},
       "int P => 1;"},
      {"Rust enum outlines at every level but minimal",
       {.type = "enum",
        .name = "E",
        .start_line = 1,
        .end_line = 3,
        .raw_body = "enum E {\n    A,\n}",
        .language = "rust"},
       "enum E {\n    A,\n}"},
  };
  for (const Detailed& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(render_skeleton(c.node, DetailLevel::Detailed), c.expected);
  }
}

TEST(SkeletonOutline, KeepsAtMost24MembersThenNotesTheRest) {
  std::string body = "class Many {\n";
  for (int i = 1; i <= 30; ++i) body += "  int f" + std::to_string(i) + ";\n";
  body += "}\n";
  std::string expected = "class Many {\n";
  for (int i = 1; i <= 24; ++i) expected += "  int f" + std::to_string(i) + ";\n";
  expected += "    // … 6 more\n}";
  EXPECT_EQ(outline_type_body(body), expected);
}

TEST(SkeletonOutline, DropsCommentsAndAttributesAndCollapsesBodies) {
  const std::string body =
      "@Entity\n"
      "public class User {\n"
      "    /**\n"
      "     * The id.\n"
      "     */\n"
      "    @Id\n"
      "    private long id;\n"
      "    #[cfg(test)]\n"
      "#include <vector>\n"
      "#if DEBUG\n"
      "# a plain comment\n"
      "    \"\"\"A docstring.\"\"\"\n"
      "    public long getId() {\n"
      "        return id;  // the key\n"
      "    }\n"
      "\n"
      "    void inline() { run(); }   \n"
      "}\n";
  EXPECT_EQ(outline_type_body(body),
            "public class User {\n"
            "    private long id;\n"
            "#include <vector>\n"
            "#if DEBUG\n"
            "    public long getId() { … }\n"
            "    void inline() { run(); }\n"
            "}");
}

TEST(SkeletonOutline, ABodyOpenedAfterTheLimitIsNotSkipped) {
  std::string body = "struct S {\n";
  for (int i = 1; i <= 24; ++i) body += "  int f" + std::to_string(i) + ";\n";
  body += "  void g() {\n    x();\n  }\n}";
  const std::string outline = outline_type_body(body);
  EXPECT_TRUE(outline.ends_with("  int f24;\n  }\n    // … 2 more\n}")) << outline;
}

TEST(SkeletonOutline, DeepNestingIsOnePass) {
  constexpr int kDepth = 100'000;
  std::string body = "class Deep {\n  void f() {\n";
  for (int i = 0; i < kDepth; ++i) body += "{\n";
  for (int i = 0; i < kDepth; ++i) body += "}\n";
  body += "  }\n  int after;\n}\n";
  EXPECT_EQ(outline_type_body(body), "class Deep {\n  void f() { … }\n  int after;\n}");

  const db::Node node{.type = "class",
                      .name = "Deep",
                      .start_line = 1,
                      .end_line = 2 * kDepth + 5,
                      .raw_body = body,
                      .language = "java"};
  EXPECT_EQ(render_skeleton(node, DetailLevel::Standard), "class Deep {\n  void f() { … }\n  int after;\n}");
}

TEST(SkeletonLines, FollowTheLineConvention) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(take_lines(5, "a\r\nb\n\nc\n"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(take_lines(2, "a\nb\nc"), (Lines{"a", "b"}));
  EXPECT_EQ(take_lines(3, "\n"), (Lines{""}));
  EXPECT_EQ(take_lines(3, ""), Lines{});
  EXPECT_EQ(take_lines(3, "a\r"), (Lines{"a\r"}));
  EXPECT_EQ(first_line("\nb"), std::optional<std::string_view>(""));
  EXPECT_EQ(first_line(""), std::nullopt);
  EXPECT_EQ(doc_comment_block("One\nTwo\nThree\nFour"), "/**\n * One Two Three\n */\n");
  EXPECT_EQ(doc_comment_line("One\r\nTwo"), "/** One Two */\n");
}

TEST(SkeletonView, PositionLineAndSaving) {
  const db::Node node{.type = "function",
                      .name = "f",
                      .fqn = "a.c::f",
                      .file_path = "a.c",
                      .start_line = 3,
                      .end_line = 12,
                      .language = "c"};
  const SkeletonView view = node_skeleton(node, DetailLevel::Standard, "REQUESTED");
  EXPECT_EQ(view.skeleton, "@3-12\nf {\n    // [9 lines — implementation hidden]\n}");
  EXPECT_EQ(view.file_path, "a.c");
  EXPECT_EQ(view.fqn, "a.c::f");
  EXPECT_EQ(view.relationship, "REQUESTED");
  EXPECT_FLOAT_EQ(view.token_reduction_pct, 70.0f);  // 3 of 10 lines

  db::Node backwards = node;
  backwards.start_line = 12;
  backwards.end_line = 3;
  const SkeletonView negative = node_skeleton(backwards, DetailLevel::Standard, "READ");
  EXPECT_EQ(negative.skeleton, "@12-3\nf {\n    // [0 lines — implementation hidden]\n}");
  EXPECT_FLOAT_EQ(negative.token_reduction_pct, -200.0f);  // 3 lines against T = 1
}

// A symbol on one line has no body to hide: no level renders it longer than its code, whatever an older
// index cached for it.
TEST(SkeletonView, OneLineSymbolsAreTheirSignature) {
  const db::Node field{
      .type = "method",
      .name = "secret",
      .fqn = "src/a.ts::Vault::secret",
      .start_line = 7,
      .end_line = 7,
      .signature = "private secret: string",
      .docstring = "The key.",
      .raw_body = "private secret: string = load();",
      .skeleton_standard = "private secret: string {\n  // [0 lines — implementation hidden]\n}",
      .language = "typescript"};
  for (const auto& [level, text] : {std::pair{DetailLevel::Minimal, "private secret: string"},
                                    std::pair{DetailLevel::Standard, "private secret: string"},
                                    std::pair{DetailLevel::Detailed, "private secret: string = load();"}}) {
    const SkeletonView view = node_skeleton(field, level, "REQUESTED");
    EXPECT_EQ(view.skeleton, std::string("@7-7\n") + text);
    EXPECT_FLOAT_EQ(view.token_reduction_pct, 0.0f);
  }
  db::Node function = field;
  function.language = "python";
  function.signature = std::nullopt;
  function.raw_body = "def f(): return 1";
  EXPECT_EQ(render_skeleton(function, DetailLevel::Standard), "def f(): return 1");
}

TEST(SkeletonView, CachedTextsServeTheirLevelsAsStored) {
  const db::Node node{.type = "function",
                      .name = "f",
                      .start_line = 1,
                      .end_line = 4,
                      .skeleton_standard = "cached standard",
                      .skeleton_minimal = "",
                      .language = "go"};
  EXPECT_EQ(node_skeleton(node, DetailLevel::Standard, "READ").skeleton, "@1-4\ncached standard");
  const SkeletonView minimal = node_skeleton(node, DetailLevel::Minimal, "READ");
  EXPECT_EQ(minimal.skeleton, "@1-4\n");
  EXPECT_FLOAT_EQ(minimal.token_reduction_pct, 100.0f);
  EXPECT_EQ(node_skeleton(node, DetailLevel::Detailed, "READ").skeleton, "@1-4\n\n// [0 more lines...]");
}

}  // namespace
}  // namespace zarn::parser::skeleton
