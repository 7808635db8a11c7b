#include <gtest/gtest.h>

#include "parser/parse.hpp"
#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kTypeScript = R"(import d, { a, b as c } from "mod";
import "./side-effect";
export { x } from './y';

/**
 * Holds things.
 */
@sealed
export class Box {
  /** Reads it. */
  @log
  public async get(): Promise<void> {}
  private secret = 1;
  constructor() {}
  get size() { return 1; }
  set size(v) {}
  testIt() {}
}

/** One line. */
export function parse(x: number): Promise<void> {
  function inner() {}
}
export const run = async () => 1;
const expr = function () {};
function* steps() {}
abstract class Shape {
  area() {
    function helper() {}
  }
}
enum Color { Red }
interface Shaped { area(): number }
type Id = string | number;
function getTestData() {}
register(function named() { function insideArgument() {} });
)";

TEST(JsTs, DeclarationsOfATypeScriptFile) {
  const ParseResult r = parse_source(kTypeScript, "src/box.ts", "");
  EXPECT_EQ(rows(r),
            (List{"class|src/box.ts::Box", "method|src/box.ts::Box::get", "method|src/box.ts::Box::secret",
                  "method|src/box.ts::Box::size", "method|src/box.ts::Box::size#L16",
                  "method|src/box.ts::Box::testIt", "function|src/box.ts::parse", "function|src/box.ts::run",
                  "function|src/box.ts::steps", "class|src/box.ts::Shape", "method|src/box.ts::Shape::area",
                  "enum|src/box.ts::Color", "interface|src/box.ts::Shaped", "type_alias|src/box.ts::Id",
                  "function|src/box.ts::getTestData", "function|src/box.ts::insideArgument"}));
  EXPECT_EQ(relation_names(r), (List{"Box -> get", "Box -> secret", "Box -> size", "Box -> size",
                                     "Box -> testIt", "Shape -> area"}));
  // `export { x } from "./y"` re-exports: a record of its own.
  EXPECT_EQ(import_rows(r), (List{"mod@1:a,b,d", "./side-effect@2", "./y@3:x"}));
  EXPECT_EQ(r.language, "typescript");

  const db::Node& box = named(r, "Box");
  EXPECT_TRUE(box.is_exported);
  EXPECT_EQ(box.signature, "class Box");  // after the decorator, which the grammar puts before "export"
  EXPECT_EQ(box.docstring, "Holds things.");
  EXPECT_EQ(box.start_line, 9u);

  const db::Node& get = named(r, "get");
  EXPECT_EQ(get.signature, "public async get(): Promise<void> {}");
  EXPECT_EQ(get.docstring, "Reads it.");
  EXPECT_TRUE(get.is_async);
  EXPECT_EQ(get.return_type, std::nullopt);
  EXPECT_FALSE(named(r, "secret").is_exported);
  EXPECT_TRUE(named(r, "testIt").is_test);

  const db::Node& parse = named(r, "parse");
  EXPECT_EQ(parse.docstring, "One line.");
  EXPECT_EQ(parse.return_type, "Promise<void>");
  EXPECT_EQ(parse.signature, "function parse(x: number): Promise<void>");
  EXPECT_TRUE(named(r, "run").is_async);
  EXPECT_TRUE(named(r, "run").is_exported);
  EXPECT_FALSE(named(r, "steps").is_exported);
  EXPECT_TRUE(named(r, "getTestData").is_test);
  EXPECT_EQ(named(r, "Color").signature, "enum Color");
  EXPECT_EQ(named(r, "Id").signature, "type Id = string | number;");
}

TEST(JsTs, JavaScriptNodesAreNamedJavaScript) {
  const ParseResult js = parse_source("class A { m() {} }\nconst f = () => 1;\n", "a.jsx", "");
  EXPECT_EQ(rows(js), (List{"class|a.jsx::A", "method|a.jsx::A::m", "function|a.jsx::f"}));
  EXPECT_EQ(js.language, "javascript");
  for (const db::Node& n : js.nodes) EXPECT_EQ(n.language, "javascript");
  const ParseResult tsx = parse_source("export const App = () => <div/>;\n", "App.tsx", "");
  EXPECT_EQ(rows(tsx), (List{"function|App.tsx::App"}));
  EXPECT_EQ(tsx.nodes[0].language, "typescript");
}

TEST(Components, ScriptBlocksShiftToTheirLinesUnderTheComponent) {
  const ParseResult vue = parse_source(
      "<template><div/></template>\n<script src=\"./x.ts\"></script>\n<SCRIPT setup lang=\"ts\">\n"
      "import { ref } from 'vue';\nexport function Button() {}\nclass Helper { run() {} }\n</SCRIPT>\n",
      "ui/Button.vue", "");
  EXPECT_EQ(rows(vue), (List{"function|ui/Button.vue::Button#L5", "class|ui/Button.vue::Helper",
                             "method|ui/Button.vue::Helper::run", "component|ui/Button.vue::Button"}));
  EXPECT_EQ(vue.nodes[0].start_line, 5u);
  EXPECT_EQ(import_rows(vue), (List{"vue@4:ref"}));
  EXPECT_EQ(relation_names(vue), (List{"Helper -> run", "Button -> Button", "Button -> Helper"}));
  for (const db::Node& n : vue.nodes) EXPECT_EQ(n.language, "vue");
  EXPECT_EQ(vue.nodes.back().signature, "<Button> vue component");

  const ParseResult svelte = parse_source("<h1>Hi</h1>\n", "Hi.svelte", "");
  EXPECT_EQ(rows(svelte), (List{"component|Hi.svelte::Hi"}));
  EXPECT_TRUE(svelte.relations.empty());

  const ParseResult astro = parse_source(
      "---\nconst title = () => 'x';\n---\n<h1/>\n<script>\nfunction later() {}\n</script>\n", "P.astro", "");
  EXPECT_EQ(rows(astro),
            (List{"function|P.astro::title", "function|P.astro::later", "component|P.astro::P"}));
  EXPECT_EQ(astro.nodes[0].start_line, 2u);
  EXPECT_EQ(astro.nodes[1].start_line, 6u);
}

}  // namespace
}  // namespace zarn::parser
