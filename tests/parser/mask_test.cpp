#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/code_mask.hpp"
#include "parser/line_anchor.hpp"

namespace zarn::parser::code_mask {
namespace {

struct Case {
  const char* language;
  std::string input;
  std::string expected;
};

void expect_masks(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.input);
    const std::string masked = mask_comments_and_strings(c.input, c.language);
    EXPECT_EQ(masked, c.expected);
    ASSERT_EQ(masked.size(), c.input.size());
    for (size_t i = 0; i < masked.size(); ++i) {
      ASSERT_EQ(masked[i] == '\n', c.input[i] == '\n') << "line feed moved at " << i;
    }
  }
}

TEST(Mask, Comments) {
  expect_masks({
      {"c", "f(); /* a */ g();", "f(); /*   */ g();"},
      {"c", "/* x /* y */ z */", "/*        */ z */"},
      {"c", "a /* b\nc", "a /*  \n "},
      {"c", "x = 1; // call y()\nz();", "x = 1; //         \nz();"},
      {"c", "/*a\r\nb*/", "/*  \n */"},
      {"c", "// café\nx", "//      \nx"},
      {"php", "a(); // x\nb(); # y\n", "a(); //  \nb(); #  \n"},
      {"hcl", "# note\nx = 1 // y", "#     \nx = 1 //  "},
      {"ocaml", "let x = 1 (* c *) // no # no", "let x = 1 (*   *) // no # no"},
      {"fsharp", "f (* c *) // d", "f (*   *) //  "},
      {"lua", "--[[ multi\nline ]] f() -- tail", "--[[      \n     ]] f() --     "},
      {"haskell", "{- note -} f x -- end", "{-      -} f x --    "},
      {"sql", "SELECT 'a--b' -- c", "SELECT '    ' --  "},
      {"clojure", "(f \"s\") ; c", "(f \" \") ;  "},
      {"powershell", "<# help #> Get-Item # x", "<#      #> Get-Item #  "},
      {"python", "f() # g()", "f() #    "},
  });
}

TEST(Mask, QuotedStrings) {
  expect_masks({
      {"java", R"(s = "a\"b"; t();)", R"(s = "    "; t();)"},
      {"c", "a\"b 'c' d\n\"e\"", "a\"b ' ' d\n\" \""},
      {"javascript", "'it''s'", "'  '' '"},
      {"go", "x := \"unclosed\nf(\"y\")", "x := \"unclosed\nf(\" \")"},
      {"go", "s := `raw ${x}\nline`", "s := `        \n    `"},
      {"bash", "echo `date` 'x'", "echo `    ` ' '"},
      {"kotlin", "val s = \"\"\"a \"b\" ${f()}\"\"\"", "val s = \"\"\"      ${f()}\"\"\""},
      {"swift", "\"v \\(f(x)) w\"", "\"  \\(f(x))  \""},
      {"swift", "let c = 'x'", "let c = 'x'"},
      {"julia", "'''a''' \"b\"", "''' ''' \" \""},
      {"r", "paste('a', \"b\") # c", "paste(' ', \" \") #  "},
  });
}

TEST(Mask, Interpolations) {
  expect_masks({
      {"typescript", "`a ${f(x)} b`", "`  ${f(x)}  `"},
      {"typescript", "`a ${f({k: 1})} b`", "`  ${f({k: 1})}  `"},
      {"typescript", "`a ${f(x b`", "`         `"},
      {"typescript", "\"${g()}\" + 'x'", "\"${g()}\" + ' '"},
      {"python", "f\"x {y(1)} {{z}}\"", "f\"  {y(1)}      \""},
      {"python", "\"x {y(1)}\"", "\"        \""},
      {"python", "rf'''{a}\n'''", "rf'''{a}\n'''"},
      {"csharp", "@\"a \"\"b\"\"\nc\"; d();", "@\"       \n \"; d();"},
      {"csharp", "$\"n={Count()} {{x}}\"", "$\"  {Count()}      \""},
      {"csharp", "\"n={Count()}\"", "\"           \""},
      {"ruby", "\"a #{b(1)} c\" + 'd #{e}'", "\"  #{b(1)}  \" + '      '"},
      {"hcl", "x = \"${var.x}-y\"", "x = \"${var.x}  \""},
  });
}

// A "/" where an operand may stand opens a regular expression, whose "//" is no comment; after an operand
// it divides.
TEST(Mask, ScriptRegularExpressions) {
  expect_masks({
      {"javascript", "u = s.replace(/https?:\\/\\//, ''); go(u);",
       "u = s.replace(/           /, ''); go(u);"},
      {"typescript", "if (/[/]x/.test(s)) run();", "if (/    /.test(s)) run();"},
      {"javascript", "return /a\\/b/g.exec(s) // f()", "return /    /g.exec(s) //    "},
      {"javascript", "x = a / b; // c()\ny = (n) / 2 / k;", "x = a / b; //    \ny = (n) / 2 / k;"},
      {"javascript", "x = a / b / c(d);", "x = a / b / c(d);"},
      {"javascript", "<a>{f()}</a><b>{g()}</b>", "<a>{f()}</a><b>{g()}</b>"},
  });
}

TEST(Mask, RustRawStringsAndQuotes) {
  expect_masks({
      {"rust", "r#\"a \"q\" b\"# f()", "r#\"       \"# f()"},
      {"rust", "r\"a\\\" f()", "r\"  \" f()"},
      {"rust", "br\"a\\\"b\"", "br\"    \""},
      {"rust", "fn f<'a>(x: &'a str) -> char { 'x' }", "fn f<'a>(x: &'a str) -> char { 'x' }"},
      {"rust", "r##\"never closed\nf()", "r##\"            \n   "},
  });
}

TEST(Mask, LanguagesWithoutRulesAreUnchanged) {
  for (const char* language : {"dockerfile", "razor", "css", "markdown", "json_manifest", "unknown"}) {
    const std::string text = "# c\nRUN echo \"x\" // y /* z */";
    EXPECT_EQ(mask_comments_and_strings(text, language), text) << language;
  }
}

TEST(Mask, DeepAndLongInputsStayLinear) {
  std::string nested;
  for (int i = 0; i < 100'000; ++i) nested += "`${";
  EXPECT_EQ(mask_comments_and_strings(nested, "typescript").size(), nested.size());
  const std::string many_quotes(200'000, '"');
  EXPECT_EQ(mask_comments_and_strings(many_quotes, "c"), many_quotes);
  const std::string unclosed = "x = \"" + std::string(200'000, 'a');
  EXPECT_EQ(mask_comments_and_strings(unclosed, "python"), unclosed);
  // Every quote after the first is escaped, so none closes a string, and each would rescan the line.
  std::string escaped = "\"";
  for (int i = 0; i < 100'000; ++i) escaped += "\\\"";
  EXPECT_EQ(mask_comments_and_strings(escaped + "\n\"a\"", "c"), escaped + "\n\" \"");
}

TEST(StringPrefix, AtMostThreeLettersOrSigils) {
  const std::string_view text = "x = rb'a' + $@\"b\" + abcd\"c\" + \"d\"";
  EXPECT_EQ(string_prefix(text, text.find('\'')), "rb");
  EXPECT_EQ(string_prefix(text, text.find('"')), "$@");
  EXPECT_EQ(string_prefix(text, text.find("\"c")), "");
  EXPECT_EQ(string_prefix(text, text.rfind("\"d")), "");
  EXPECT_EQ(string_prefix("\"a\"", 0), "");
}

TEST(LineAnchor, OnlyATrailingLineNumberGoes) {
  EXPECT_EQ(strip_line_anchor("a.ts::f#L12"), "a.ts::f");
  EXPECT_EQ(strip_line_anchor("a.ts::f#L3#L12"), "a.ts::f#L3");
  EXPECT_EQ(strip_line_anchor("a.ts::f#L"), "a.ts::f#L");
  EXPECT_EQ(strip_line_anchor("a.ts::f#L12x"), "a.ts::f#L12x");
  EXPECT_EQ(strip_line_anchor("a.ts::f#L9_1"), "a.ts::f#L9_1");
  EXPECT_EQ(strip_line_anchor("#L5"), "");
  EXPECT_EQ(strip_line_anchor("plain"), "plain");
}

TEST(MaskedNodeIndex, IndexesByStrippedFqnAndName) {
  std::vector<db::Node> nodes{
      {.type = "class",
       .name = "Repo",
       .fqn = "a.ts::Repo",
       .file_path = "a.ts",
       .signature = "class Repo",
       .raw_body = "class Repo // {\n  extends Base<\"{\">\n{\n  find() {}\n}",
       .language = "typescript"},
      {.type = "class",
       .name = "Repo",
       .fqn = "a.ts::Repo#L9",
       .file_path = "a.ts",
       .signature = "class Repo",
       .language = "typescript"},
      {.type = "struct", .name = "Empty", .fqn = "b.go::Empty", .raw_body = "", .language = "go"},
      {.type = "class",
       .name = "Tall",
       .fqn = "c.py::Tall",
       .raw_body = "class Tall(\n a,\n b,\n c,\n d,\n e,\n f,\n g,\n h,\n):\n  pass",
       .language = "python"},
  };
  const MaskedNodeIndex index = mask_node_bodies(std::move(nodes));
  ASSERT_EQ(index.items.size(), 4u);
  EXPECT_EQ(index.items[0].masked_body, "class Repo //  \n  extends Base<\" \">\n{\n  find() {}\n}");
  EXPECT_EQ(index.items[0].head, "class Repo //     extends Base<\" \"> { ");
  EXPECT_EQ(index.items[1].masked_body, "");
  EXPECT_EQ(index.items[1].head, "class Repo");
  EXPECT_EQ(index.items[2].head, "");
  EXPECT_EQ(index.items[3].head, "class Tall(  a,  b,  c,  d,  e,  f,  g, ");
  EXPECT_EQ(index.items[1].fqn, "a.ts::Repo#L9");
  EXPECT_EQ(index.by_fqn.at("a.ts::Repo"), (Positions{0, 1}));
  EXPECT_EQ(index.by_name.at("Repo"), (Positions{0, 1}));
  EXPECT_EQ(index.by_name.at("Tall"), (Positions{3}));
  EXPECT_EQ(index.by_fqn.size(), 3u);
  EXPECT_TRUE(mask_node_bodies({}).items.empty());
}

}  // namespace
}  // namespace zarn::parser::code_mask
