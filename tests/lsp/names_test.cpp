// File URIs, fully qualified names, the server table and documentSymbol answers: the pure half of the
// language-server bridge.

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "lsp/servers.hpp"
#include "lsp/symbols.hpp"
#include "lsp/uri.hpp"

namespace zarn::lsp {
namespace {

TEST(LspUri, EncodesOnTheWayOutAndDecodesOnTheWayIn) {
  EXPECT_EQ(path_to_uri("/home/r/a.ts"), "file:///home/r/a.ts");
  EXPECT_EQ(path_to_uri("/home/my repo/é.ts"), "file:///home/my%20repo/%C3%A9.ts");
  EXPECT_EQ(path_to_uri("/r/100%/a#b.py"), "file:///r/100%25/a%23b.py");
  EXPECT_EQ(path_to_uri("C:/r/a.ts"), "file:///C:/r/a.ts");

  EXPECT_EQ(uri_to_relative_path("file:///home/r/src/a.ts", "/home/r"), "src/a.ts");
  EXPECT_EQ(uri_to_relative_path("file:///home/my%20repo/src/%C3%A9.ts", "/home/my repo"), "src/é.ts");
  // A server that leaves the blank as it is still matches.
  EXPECT_EQ(uri_to_relative_path("file:///home/my repo/a.ts", "/home/my repo"), "a.ts");
  EXPECT_EQ(uri_to_relative_path("file:///usr/lib/x.h", "/home/r"), "usr/lib/x.h");
  // Only whole components: a sibling whose name starts like the root is outside it.
  EXPECT_EQ(uri_to_relative_path("file:///home/r2/a.ts", "/home/r"), "home/r2/a.ts");
  EXPECT_EQ(uri_to_relative_path("file:///home/r/50%zz", "/home/r"), "50%zz");
}

TEST(LspUri, MakesTheIndexNames) {
  struct Case {
    std::string_view path;
    std::vector<std::string> container;
    std::string_view name;
    std::string_view fqn;
  };
  const Case cases[] = {
      {"src\\a.ts", {"Foo"}, "bar(x: int)", "src/a.ts::Foo::bar"},
      {"a.fs", {}, "get : unit -> int", "a.fs::get"},
      {"a.cpp", {}, "std::vector::push_back", "a.cpp::push_back"},
      {"a.ts", {}, "Foo.bar", "a.ts::bar"},
      {"a.py", {"  ", "Outer", " Inner "}, "run", "a.py::Outer::Inner::run"},
      {"a.py", {}, "(anonymous)", "a.py::"},
      // A Go method is named by its receiver's type, pointer or not, type arguments cut off.
      {"scan.go", {}, "(*Scanner).next", "scan.go::Scanner::next"},
      {"list.go", {}, "(List[T]).Len", "list.go::List::Len"},
  };
  for (const Case& c : cases) EXPECT_EQ(make_fqn(c.path, c.container, c.name), c.fqn) << c.name;
}

TEST(LspServers, SortsFilesByExtension) {
  struct Case {
    std::string_view file;
    std::string_view language;  // empty: no server
  };
  const Case cases[] = {
      {"src/Main.CS", "csharp"},
      {"types/a.d.ts", "typescript"},
      {"ui/App.jsx", "typescript"},
      {"x.h", "cpp"},
      {"x.m", "cpp"},
      {"lib.pyi", "python"},
      {".gitignore", ""},
      {"Makefile", ""},
      {"README.md", ""},
  };
  for (const Case& c : cases) {
    const LspServerSpec* spec = server_for_file(c.file);
    EXPECT_EQ(spec ? spec->language : "", c.language) << c.file;
  }
  EXPECT_EQ(server_table().size(), 20u);
}

TEST(LspServers, OpensReactFilesInTheirDialect) {
  const LspServerSpec& typescript = *server_for_file("a.ts");
  EXPECT_EQ(document_language_id(typescript, "ui/App.tsx"), "typescriptreact");
  EXPECT_EQ(document_language_id(typescript, "ui/App.JSX"), "javascriptreact");
  EXPECT_EQ(document_language_id(typescript, "ui/app.js"), "typescript");
  EXPECT_EQ(document_language_id(*server_for_file("a.py"), "a.py"), "python");
}

std::vector<DocSymbol> collect(std::string_view answer) {
  std::vector<DocSymbol> out;
  collect_document_symbols(json::parse(answer), {}, out);
  return out;
}

TEST(LspSymbols, ReadsTheHierarchicalForm) {
  // A class holding a method and a constant holding a function: only the callables are listed, and every
  // enclosing name qualifies them.
  const auto symbols = collect(R"([
    {"name": "Foo", "kind": 5, "range": {"start": {"line": 0}, "end": {"line": 9}},
     "selectionRange": {"start": {"line": 0, "character": 6}},
     "children": [
       {"name": "bar", "kind": 6, "range": {"start": {"line": 1}, "end": {"line": 3}},
        "selectionRange": {"start": {"line": 1, "character": 2}}},
       {"name": "LIMIT", "kind": 14, "range": {"start": {"line": 4}, "end": {"line": 8}},
        "selectionRange": {"start": {"line": 4, "character": 2}},
        "children": [{"name": "inner", "kind": 12, "selectionRange": {"start": {"line": 5, "character": 4}}}]}]},
    {"name": "", "kind": 12, "selectionRange": {"start": {"line": 11}}},
    {"name": "nowhere", "kind": 12},
    {"name": "strange", "kind": 99, "selectionRange": {"start": {"line": 1}}},
    "not an object"
  ])");
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0], (DocSymbol{"bar", {"Foo"}, 1, 2, 1, 3}));
  EXPECT_EQ(symbols[1], (DocSymbol{"inner", {"Foo", "LIMIT"}, 5, 4, 5, 5}));
}

TEST(LspSymbols, ReadsTheFlatForm) {
  const auto symbols = collect(R"([
    {"name": "run", "kind": 12, "containerName": "ignored",
     "location": {"uri": "file:///a.py", "range": {"start": {"line": 4, "character": 0}, "end": {"line": 7}}}}
  ])");
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0], (DocSymbol{"run", {}, 4, 0, 4, 7}));
  EXPECT_TRUE(collect("null").empty());
  EXPECT_TRUE(collect("{}").empty());
}

}  // namespace
}  // namespace zarn::lsp
