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
                  "function|src/box.ts::expr", "function|src/box.ts::steps", "class|src/box.ts::Shape",
                  "method|src/box.ts::Shape::area", "enum|src/box.ts::Color", "interface|src/box.ts::Shaped",
                  "type_alias|src/box.ts::Id", "function|src/box.ts::getTestData",
                  "function|src/box.ts::insideArgument"}));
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

// Each form of a function given by assignment, alone in a file: the node it gives as "type|fqn", and its
// name (the last member, which calls name).
TEST(JsTs, FunctionsAssignedToMembersAndVariables) {
  struct Case {
    std::string_view source;
    List rows;
    std::string_view name;
  };
  const Case cases[] = {
      {"res.status = function status(code) {};", {"function|r.js::res.status"}, "status"},
      {"res.json = (body) => body;", {"function|r.js::res.json"}, "json"},
      {"exports.parse = function () {};", {"function|r.js::exports.parse"}, "parse"},
      {"module.exports.render = async () => {};", {"function|r.js::module.exports.render"}, "render"},
      {"a.b.c.d = function* () {};", {"function|r.js::a.b.c.d"}, "d"},
      {"res.contentType =\nres.type = function contentType() {};", {"function|r.js::res.type"}, "type"},
      {"exports = module.exports = function create() {};", {"function|r.js::create"}, "create"},
      {"module.exports = function () {};", {}, ""},
      {"var f = function () {};", {"function|r.js::f"}, "f"},
      {"let g = function named() {};", {"function|r.js::g"}, "g"},
      {"function Foo() {}\nFoo.prototype.bar = function () {};",
       {"function|r.js::Foo", "method|r.js::Foo::bar"},
       "bar"},
      {"Foo.create = () => new Foo();\nclass Foo {}",
       {"class|r.js::Foo", "method|r.js::Foo::create"},
       "create"},
      {"Bar.prototype.baz = function () {};", {"function|r.js::Bar.prototype.baz"}, "baz"},
      {"this.x = function () {};", {}, ""},
      {"a[key] = function () {};", {}, ""},
      {"res.count = 1;", {}, ""},
      {"res.locals = {};", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParseResult r = parse_source(c.source, "r.js", "");
    EXPECT_EQ(rows(r), c.rows);
    if (!c.name.empty()) {
      EXPECT_EQ(r.nodes.back().name, c.name);
    }
  }
}

TEST(JsTs, MemberFunctionsHaveTheFieldsOfDeclaredOnes) {
  const ParseResult r = parse_source(R"(function Router() {}
/**
 * Sets the status.
 */
res.status = function status(code) {
  this.statusCode = code;
  return this;
};
/** Adds a route. */
Router.prototype.route = async function route(path) { return path; };
exports.testHelper = () => 1;
)",
                                     "lib/response.js", "");
  const db::Node& status = named(r, "status");
  EXPECT_EQ(status.signature, "res.status = function status(code)");
  EXPECT_EQ(status.docstring, "Sets the status.");
  EXPECT_EQ(status.start_line, 5u);
  EXPECT_EQ(status.end_line, 8u);
  EXPECT_EQ(status.raw_body->substr(0, 11), "res.status ");
  EXPECT_TRUE(status.raw_body->ends_with("return this;\n}"));
  EXPECT_FALSE(status.is_exported);
  EXPECT_EQ(status.language, "javascript");

  const db::Node& route = named(r, "route");
  EXPECT_EQ(route.fqn, "lib/response.js::Router::route");
  EXPECT_EQ(route.docstring, "Adds a route.");
  EXPECT_TRUE(route.is_async);
  EXPECT_EQ(relation_names(r), (List{"Router -> route"}));
  EXPECT_TRUE(named(r, "testHelper").is_exported);
  EXPECT_TRUE(named(r, "testHelper").is_test);
}

TEST(JsTs, JavaScriptClassFieldsAndExportedTables) {
  const ParseResult js = parse_source(
      "class K {\n  field = 1;\n  static make = () => new K();\n  #hidden = 2;\n}\n", "k.js", "");
  EXPECT_EQ(rows(js), (List{"class|k.js::K", "method|k.js::K::field", "method|k.js::K::make",
                            "method|k.js::K::#hidden"}));
  EXPECT_TRUE(named(js, "field").is_exported);
  EXPECT_FALSE(named(js, "#hidden").is_exported);

  const ParseResult ts = parse_source(R"(/** Known types. */
export const DEFAULT_TYPES = {
  rust: ["*.rs"],
};
export const MODES = [
  "a",
] as const;
export const ONE_LINE = { a: 1 };
const PRIVATE_TABLE = {
  a: 1,
};
export let mutable = {
  a: 1,
};
export const LIMIT = 3;
)",
                                      "types.ts", "");
  EXPECT_EQ(rows(ts), (List{"variable|types.ts::DEFAULT_TYPES", "variable|types.ts::MODES"}));
  const db::Node& table = named(ts, "DEFAULT_TYPES");
  EXPECT_EQ(table.signature, "const DEFAULT_TYPES = {");
  EXPECT_EQ(table.docstring, "Known types.");
  EXPECT_TRUE(table.is_exported);
  EXPECT_EQ(table.end_line, 4u);
}

// A constant whose type gives it call signatures is a function, whatever builds its value; the pinned
// grammar stumbles over a generic function type as a signature's result, but keeps the declaration.
TEST(JsTs, ConstantsTypedAsCallableAreFunctions) {
  const ParseResult r = parse_source(R"(/** Repeats a value. */
export const replicate: {
  (n: number): <A>(a: A) => Iterable<A>
  <A>(a: A, n: number): Iterable<A>
} = dual(2, <A>(a: A, n: number): Iterable<A> => a)
const handler: (event: Event) => void = make()
export const plain: Settings = load()
)",
                                     "Iterable.ts", "");
  EXPECT_EQ(rows(r), (List{"function|Iterable.ts::replicate", "function|Iterable.ts::handler"}));
  EXPECT_EQ(r.nodes[0].signature, "replicate: (n: number): <A>(a: A) => Iterable<A>");
  EXPECT_EQ(r.nodes[0].docstring, "Repeats a value.");
  EXPECT_EQ(r.nodes[0].end_line, 5u);
  EXPECT_TRUE(r.nodes[0].is_exported);
  EXPECT_EQ(r.nodes[1].signature, "handler: (event: Event) => void");
}

// What a declaration file describes, its overloads one node; a file that defines the function keeps the
// definition alone.
TEST(JsTs, FunctionSignaturesStandForFunctionsTheFileDoesNotDefine) {
  const ParseResult d = parse_source(R"(/** Makes a string schema. */
export declare function string(params?: string): ZodString;
export declare function string<T extends string>(params?: string): ZodType<T>;
declare function local(): void;
export declare const ZodString: Ctor;
)",
                                     "schemas.d.ts", "");
  EXPECT_EQ(rows(d), (List{"function|schemas.d.ts::string", "function|schemas.d.ts::local"}));
  EXPECT_EQ(d.nodes[0].end_line, 3u);
  EXPECT_TRUE(d.nodes[0].raw_body->ends_with("ZodType<T>;"));
  EXPECT_EQ(d.nodes[0].docstring, "Makes a string schema.");
  EXPECT_EQ(d.nodes[0].signature, "function string(params?: string): ZodString;");
  EXPECT_TRUE(d.nodes[0].is_exported);
  EXPECT_FALSE(d.nodes[1].is_exported);

  const ParseResult ts = parse_source(
      "export function over(x: string): string;\nexport function over(x: number): number;\n"
      "export function over(x: any) { return x; }\n",
      "over.ts", "");
  EXPECT_EQ(rows(ts), (List{"function|over.ts::over"}));
  EXPECT_EQ(ts.nodes[0].start_line, 3u);
}

// The pinned grammar reads `keyof import("m").T<U>` as the start of a block that swallows what follows; the
// declarations after it come back from a second parse of the rest.
TEST(JsTs, DeclarationsAfterASyntaxErrorAreRecovered) {
  const ParseResult r = parse_source(R"(type Keys = keyof import("./m").Shape<T>;
export class Factory {
  make() {}
}
/** Builds. */
export function build() {}
)",
                                     "factory.ts", "");
  EXPECT_EQ(rows(r), (List{"type_alias|factory.ts::Keys", "class|factory.ts::Factory",
                           "method|factory.ts::Factory::make", "function|factory.ts::build"}));
  EXPECT_EQ(relation_names(r), (List{"Factory -> make"}));
  EXPECT_EQ(named(r, "Factory").start_line, 2u);
  EXPECT_EQ(named(r, "build").docstring, "Builds.");
  EXPECT_EQ(r.first_error_line, 1u);

  // An error that its statement recovers from costs nothing after it, though the grammar then reads the
  // generic arrow function as a type assertion.
  const ParseResult local = parse_source(
      "export interface Box<out A> {\n  readonly a: A\n}\n\nexport const unwrap = <A>(self: Box<A>): A => {\n"
      "  return self.a\n}\n",
      "box.ts", "");
  EXPECT_EQ(rows(local), (List{"interface|box.ts::Box", "function|box.ts::unwrap"}));
  EXPECT_EQ(local.first_error_line, 1u);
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
