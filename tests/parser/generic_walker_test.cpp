#include <gtest/gtest.h>

#include <filesystem>

#include "parser/parse.hpp"
#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;
namespace fs = std::filesystem;

const fs::path kSamples = fs::path(ZARN_SOURCE_DIR) / "tests/parser/samples";

// Each language of the generic declaration walker, and bash, on its sample: the exact nodes and imports, so
// that an extractor gone silent, or a grammar whose kinds moved, shows here.
TEST(GenericWalker, EverySampleGivesItsDeclarations) {
  struct Case {
    std::string_view file;
    List rows;
    List imports;
  };
  const Case cases[] = {
      {"php.php",
       {"class|php.php::Box", "method|php.php::Box::get", "method|php.php::Box::hid", "interface|php.php::I",
        "method|php.php::I::m", "function|php.php::t", "function|php.php::top"},
       {"App\\Models\\User@3", "a.php@4", "b.php@5"}},
      {"kotlin.kt",
       {"class|kotlin.kt::Box", "method|kotlin.kt::Box::get", "method|kotlin.kt::Box::hid",
        "class|kotlin.kt::I", "method|kotlin.kt::I::m", "class|kotlin.kt::O", "method|kotlin.kt::O::f",
        "class|kotlin.kt::E", "function|kotlin.kt::top"},
       {"app.util.Strings@2", "app.other@3"}},
      {"scala.scala",
       {"class|scala.scala::Box", "method|scala.scala::Box::get", "method|scala.scala::Box::k",
        "interface|scala.scala::T", "method|scala.scala::T::m", "class|scala.scala::O",
        "method|scala.scala::O::f"},
       {"app.util.Strings@2"}},
      {"swift.swift",
       {"class|swift.swift::Box", "constructor|swift.swift::Box::init", "destructor|swift.swift::Box::deinit",
        "method|swift.swift::Box::subscript", "method|swift.swift::Box::get", "class|swift.swift::S",
        "method|swift.swift::S::m", "class|swift.swift::E", "interface|swift.swift::P",
        "class|swift.swift::Box#L13", "method|swift.swift::Box::ext", "function|swift.swift::top"},
       {"Foundation@1"}},
      {"dart.dart",
       {"class|dart.dart::Box", "constructor|dart.dart::Box::Box", "constructor|dart.dart::Box::Box.named",
        "constructor|dart.dart::Box::Box.make", "constructor|dart.dart::Box::Box.c",
        "method|dart.dart::Box::value", "method|dart.dart::Box::value#L12",
        "method|dart.dart::Box::operator+", "method|dart.dart::Box::run", "class|dart.dart::M",
        "method|dart.dart::M::m", "class|dart.dart::E", "method|dart.dart::E::twice",
        "function|dart.dart::top"},
       {"util.dart@1", "b.dart@2"}},
      {"ocaml.ml",
       {"function|ocaml.ml::add", "function|ocaml.ml::tmp", "class|ocaml.ml::box", "class|ocaml.ml::Inner",
        "method|ocaml.ml::Inner::f", "class|ocaml.ml::c", "method|ocaml.ml::c::m"},
       {"Util@1"}},
      {"lua.lua",
       {"function|lua.lua::M.add", "function|lua.lua::hid", "function|lua.lua::M:meth"},
       {"app.util@1"}},
      {"zig.zig", {"function|zig.zig::get", "function|zig.zig::add"}, {"util.zig@2"}},
      {"objc.m",
       {"interface|objc.m::Box", "method|objc.m::Box::get", "class|objc.m::Box#L7",
        "method|objc.m::Box::get#L9", "method|objc.m::Box::make", "interface|objc.m::P",
        "method|objc.m::P::m", "function|objc.m::top"},
       {"Box.h@1", "<Foundation/Foundation.h>@2"}},
      {"fsharp.fs",
       {"function|fsharp.fs::add", "function|fsharp.fs::tmp", "function|fsharp.fs::value",
        "class|fsharp.fs::Box", "method|fsharp.fs::Box::Get", "method|fsharp.fs::Box::Value",
        "class|fsharp.fs::Rec", "class|fsharp.fs::Inner", "method|fsharp.fs::Inner::f"},
       {"System.IO@2"}},
      {"powershell.ps1",
       {"function|powershell.ps1::Get-Thing", "class|powershell.ps1::Box", "method|powershell.ps1::Box::Get"},
       {}},
      {"groovy.groovy",
       {"class|groovy.groovy::Box", "method|groovy.groovy::Box::get", "method|groovy.groovy::Box::run",
        "function|groovy.groovy::top", "interface|groovy.groovy::I", "method|groovy.groovy::I::m"},
       {"app.Util@1"}},
      {"julia.jl",
       {"class|julia.jl::Shop", "struct|julia.jl::Box", "method|julia.jl::Shop::add",
        "method|julia.jl::Shop::typed"},
       {"LinearAlgebra@2", "Base.show@3", "App.Util@4"}},
      {"bash.sh", {"function|bash.sh::greet", "function|bash.sh::bye"}, {}},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ParseResult r = parse_file(kSamples / c.file, kSamples);
    EXPECT_EQ(rows(r), c.rows);
    List imports;
    for (const ImportRecord& i : r.imports) imports.push_back(i.module + "@" + std::to_string(i.line));
    EXPECT_EQ(imports, c.imports);
  }
}

TEST(GenericWalker, MembersBelongToTheInnermostType) {
  const ParseResult r = parse_source(
      "class Outer {\n  fun a() { fun nested() {} }\n  class Inner { fun b() {} }\n  fun c() {}\n}\n"
      "fun top() { fun local() {} }\n",
      "m.kt", "");
  EXPECT_EQ(rows(r),
            (List{"class|m.kt::Outer", "method|m.kt::Outer::a", "class|m.kt::Inner", "method|m.kt::Inner::b",
                  "method|m.kt::Outer::c", "function|m.kt::top", "function|m.kt::local"}));
  EXPECT_EQ(relation_names(r), (List{"Outer -> a", "Inner -> b", "Outer -> c"}));
  EXPECT_EQ(r.relations[0].type, "CONTAINS");
  EXPECT_EQ(r.relations[0].call_site_line, std::nullopt);
}

TEST(GenericWalker, NamesSignaturesAndSpans) {
  // A function returning a pointer is named by its identifier, not its whole declarator.
  const ParseResult c = parse_source(
      "char *dup(const char *s) { return 0; }\nconst char **pp(void) { return 0; }\n", "d.m", "");
  EXPECT_EQ(rows(c), (List{"function|d.m::dup", "function|d.m::pp"}));

  // A Dart signature spans to its body, and an annotation does not make the signature.
  const ParseResult dart = parse_source(
      "class A {\n  @override\n  String toString() {\n    return '';\n  }\n}\nint top()\n{\n  return 1;\n}\n",
      "a.dart", "");
  const db::Node& method = named(dart, "toString");
  EXPECT_EQ(method.signature, "String toString()");
  EXPECT_EQ(method.end_line, 5u);
  EXPECT_EQ(named(dart, "top").raw_body, "int top()\n{\n  return 1;\n}");
  EXPECT_EQ(named(dart, "top").end_line, 10u);

  // Names of 200 bytes are kept, longer ones give no Node; upper-case names are exported.
  const std::string long_name(200, 'x');
  const ParseResult names =
      parse_source("fun " + long_name + "() {}\nfun " + long_name + "y() {}\nfun Up() {}\n", "n.kt", "");
  EXPECT_EQ(rows(names), (List{"function|n.kt::" + long_name, "function|n.kt::Up"}));
  EXPECT_FALSE(names.nodes[0].is_exported);
  EXPECT_TRUE(names.nodes[1].is_exported);
}

}  // namespace
}  // namespace zarn::parser
