#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/graph_db/lsp_edges.hpp"
#include "fixture.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "parser/parse.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

using ::testing::IsEmpty;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp =
    "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n";

size_t run_pass(const db::GraphDb& db) {
  return CallResolver(db).run();
}

TEST_F(CallIndexTest, ImportedNameResolvesThroughTheImportEdge) {
  add({make_node("lib.py::helper", "python", 1, "def helper(x):\n    return x"),
       make_node("app.py::first", "python", 3, "def first():\n    return 1"),
       make_node("app.py::main", "python", 6, "def main():\n    return helper(1)")});
  // Import resolution starts the edge at the file's first node.
  link("app.py::first", "lib.py::helper", "IMPORTS");

  EXPECT_EQ(run_pass(db), 1u);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"app.py::main", "lib.py::helper", "CALLS", 7, stored(0.9f)}}));
  EXPECT_EQ(edges("IMPORTS").size(), 1u);
}

TEST_F(CallIndexTest, ImportedNameResolvesInParsedPython) {
  std::vector<db::Node> nodes;
  for (auto [path, source] : {std::pair{"lib.py", kLib}, std::pair{"app.py", kApp}}) {
    auto parsed = parser::parse_source(source, repo.path() / path, repo.path());
    std::ranges::move(parsed.nodes, std::back_inserter(nodes));
  }
  if (nodes.empty()) GTEST_SKIP() << "this build parses no Python symbols";
  add(nodes);
  const auto id_of = [&](std::string_view name) {
    return std::ranges::find(nodes, name, &db::Node::name)->id;
  };
  db::insert_edge(db, {.source_id = id_of("first"), .target_id = id_of("helper"), .type = "IMPORTS"});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"app.py::main", "lib.py::helper", "CALLS", 7, stored(0.9f)}}));
}

// A call's "(" may stand right before the next call's name.
TEST_F(CallIndexTest, NestedCallsAreAllSeen) {
  add({make_node("v.ts::check", "typescript", 1,
                 "function check(x) {\n  if (isValid(x)) {\n    return wrap(normalize(x));\n  }\n}"),
       make_node("v.ts::isValid", "typescript", 7, "function isValid(x) { return true; }"),
       make_node("v.ts::wrap", "typescript", 8, "function wrap(x) { return x; }"),
       make_node("v.ts::normalize", "typescript", 9, "function normalize(x) { return x; }")});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"v.ts::check", "v.ts::isValid", "CALLS", 2, stored(0.75f)},
                                           {"v.ts::check", "v.ts::normalize", "CALLS", 3, stored(0.75f)},
                                           {"v.ts::check", "v.ts::wrap", "CALLS", 3, stored(0.75f)}}));
}

// A spread calls what it spreads, and TypeScript's type arguments may stand between a call's name and its
// "("; a comparison is no call.
TEST_F(CallIndexTest, ScriptCallsThroughSpreadsAndTypeArguments) {
  add({make_node("v.ts::build", "typescript", 1,
                 "function build<T>(x: T): Box<T> {\n  const b = new Box<Map<string, T[]>>(x);\n"
                 "  if (lo<hi && hi>(x)) {}\n  return of<T | null>(...wrap(x));\n}"),
       make_node("v.ts::Box", "typescript", 7, "class Box<T> {}", "class"),
       make_node("v.ts::of", "typescript", 8, "function of<T>(x: T) { return x; }"),
       make_node("v.ts::lo", "typescript", 9, "function lo() {}"),
       make_node("v.ts::hi", "typescript", 10, "function hi() {}"),
       make_node("v.ts::wrap", "typescript", 11, "function wrap(x) { return [x]; }")});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"v.ts::build", "v.ts::Box", "CALLS", 2, stored(0.75f)},
                                           {"v.ts::build", "v.ts::of", "CALLS", 4, stored(0.75f)},
                                           {"v.ts::build", "v.ts::wrap", "CALLS", 4, stored(0.75f)}}));
}

TEST_F(CallIndexTest, FirstEdgeOfAPairWins) {
  add({make_node("f.py::C::run", "python", 10,
                 "def run(self):\n        load()\n        self.load()\n        load()", "method"),
       make_node("f.py::C::load", "python", 20, "def load(self):\n        pass", "method"),
       // Its own declaration and a method's bare call of its own name give nothing; names in strings and
       // comments neither.
       make_node("f.py::C::handle", "python", 30,
                 "def handle(self, event):\n        handle(event)\n        # load()\n        x = 'load()'",
                 "method")});

  EXPECT_EQ(run_pass(db), 1u);
  // The self call is made before the bare calls, so its confidence and line stay.
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"f.py::C::run", "f.py::C::load", "CALLS", 12, stored(0.95f)}}));
}

TEST_F(CallIndexTest, BareCallsFallBackToNamesakesElsewhere) {
  add({make_node("a.py::caller", "python", 1,
                 "def caller():\n    pair()\n    many()\n    single()\n    obj.run()\n    obj.twice()\n"
                 "    pair()"),
       make_node("b.py::pair", "python", 1, "def pair(): pass"),
       make_node("c.py::pair", "python", 1, "def pair(): pass"),
       make_node("b.py::many", "python", 2, "def many(): pass"),
       make_node("c.py::many", "python", 2, "def many(): pass"),
       make_node("d.py::many", "python", 1, "def many(): pass"),
       make_node("e.py::many", "python", 1, "def many(): pass"),
       make_node("d.py::single", "python", 3, "def single(): pass"),
       make_node("d.py::K::run", "python", 4, "def run(self): pass", "method"),
       make_node("d.py::K::twice", "python", 5, "def twice(self): pass", "method"),
       make_node("e.py::K::twice", "python", 5, "def twice(self): pass", "method")});

  run_pass(db);
  EXPECT_EQ(edges(),
            (std::vector<EdgeRow>{{"a.py::caller", "b.py::pair", "CALLS", std::nullopt, stored(0.35f)},
                                  {"a.py::caller", "c.py::pair", "CALLS", std::nullopt, stored(0.35f)},
                                  {"a.py::caller", "d.py::K::run", "CALLS", 5, stored(0.5f)},
                                  {"a.py::caller", "d.py::single", "CALLS", 4, stored(0.6f)}}));
}

TEST_F(CallIndexTest, LineOfACallIsTheLineOfItsName) {
  add({make_node("m.py::outer", "python", 10, "def outer():\n    a = 1\n    b = 2\n    c = 3\ninner()\n"),
       make_node("m.py::inner", "python", 20, "def inner(): pass")});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"m.py::outer", "m.py::inner", "CALLS", 14, stored(0.75f)}}));
}

// `this` in a function assigned to an object's member is that object, and in a prototype method an instance.
TEST_F(CallIndexTest, AssignedMembersCallTheirSiblingsThroughThis) {
  constexpr std::string_view kResponse =
      "res.status = function status(code) { return this; };\n"
      "res.send = function send(body) {\n  this.status(200);\n  return this.missing();\n};\n"
      "function Job() {}\nJob.prototype.stop = function () {};\n"
      "Job.prototype.run = function () { this.stop(); };\n";
  add(parser::parse_source(kResponse, repo.path() / "lib/response.js", repo.path()).nodes);

  run_pass(db);
  EXPECT_EQ(edges(),
            (std::vector<EdgeRow>{
                {"lib/response.js::Job::run", "lib/response.js::Job::stop", "CALLS", 8, stored(0.95f)},
                {"lib/response.js::res.send", "lib/response.js::res.status", "CALLS", 3, stored(0.95f)}}));
}

TEST_F(CallIndexTest, TypedLanguagesNarrowByClassAndArity) {
  add({make_node("S.cs::C::Run", "csharp", 2,
                 "public void Run(int a, int b) {\n  this.Save(a, b);\n  Save();\n}", "method"),
       make_node("S.cs::C::Save", "csharp", 6, "public void Save() {}", "method"),
       make_node("S.cs::C::Save#L7", "csharp", 7, "public void Save(int x, int y) {}", "method"),
       make_node("A.java::A::bar", "java", 2, "void bar() {\n  foo();\n}", "method"),
       make_node("A.java::A::foo", "java", 5, "void foo() {}", "method"),
       make_node("A.java::B::foo", "java", 8, "void foo() {}", "method")});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"A.java::A::bar", "A.java::A::foo", "CALLS", 3, stored(0.75f)},
                                           {"S.cs::C::Run", "S.cs::C::Save", "CALLS", 4, stored(0.75f)},
                                           {"S.cs::C::Run", "S.cs::C::Save#L7", "CALLS", 3, stored(0.95f)}}));
}

TEST_F(CallIndexTest, ReceiverResolvesByTheFieldsType) {
  const std::string service =
      "class OrderService {\n    private UserRepo repo;\n    public void Place() {\n        repo.Save();\n   "
      " }\n}";
  add({make_node("Repos.cs::UserRepo", "csharp", 1, "class UserRepo {\n    public void Save() {}\n}",
                 "class"),
       make_node("Repos.cs::UserRepo::Save", "csharp", 2, "public void Save() {}", "method"),
       make_node("Repos.cs::FileRepo", "csharp", 4, "class FileRepo {\n    public void Save() {}\n}",
                 "class"),
       make_node("Repos.cs::FileRepo::Save", "csharp", 5, "public void Save() {}", "method"),
       make_node("Svc.cs::OrderService", "csharp", 1, service, "class"),
       make_node("Svc.cs::OrderService::Place", "csharp", 3,
                 "public void Place() {\n        repo.Save();\n    }", "method")});

  run_pass(db);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"Svc.cs::OrderService::Place", "Repos.cs::UserRepo::Save",
                                            "CALLS", 4, stored(0.7f)}}));
}

TEST_F(CallIndexTest, SecondRunAddsNothing) {
  add({make_node("a.py::f", "python", 1, "def f():\n    g()\n    g()\n    g()"),
       make_node("a.py::g", "python", 5, "def g(): pass")});
  zarn::testing::LogCapture logs;

  EXPECT_EQ(run_pass(db), 1u);
  EXPECT_EQ(run_pass(db), 0u);  // the edge is there already: no row is stored
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"a.py::f", "a.py::g", "CALLS", 2, stored(0.75f)}}));
  EXPECT_EQ(logs.messages(log::Level::info).back(), "CallResolver: created 0 CALLS edges");
}

TEST_F(CallIndexTest, EmptyIndexRunsAndWritesNothing) {
  zarn::testing::LogCapture logs;
  EXPECT_EQ(run_pass(db), 0u);
  EXPECT_THAT(edges(), IsEmpty());
  EXPECT_EQ(logs.messages(log::Level::info),
            (std::vector<std::string>{"CallResolver: scanning 0 callable nodes",
                                      "CallResolver: created 0 CALLS edges"}));
}

// Many callables, so that the scan runs on several threads: the result is the one a single thread gives.
TEST_F(CallIndexTest, ParallelScanKeepsCallableOrder) {
  std::vector<db::Node> nodes;
  constexpr int kFiles = 600;
  for (int i = 0; i < kFiles; ++i) {
    const std::string file = "m" + std::to_string(i) + ".py";
    nodes.push_back(make_node(file + "::work", "python", 1, "def work():\n    step()\n    shared()"));
    nodes.push_back(make_node(file + "::step", "python", 4, "def step(): pass"));
  }
  nodes.push_back(make_node("z.py::shared", "python", 1, "def shared(): pass"));
  add(nodes);

  EXPECT_EQ(run_pass(db), 2u * kFiles);
  const auto rows = edges();
  ASSERT_EQ(rows.size(), 2u * kFiles);
  EXPECT_EQ(rows.front(), (EdgeRow{"m0.py::work", "m0.py::step", "CALLS", 2, stored(0.75f)}));
  EXPECT_EQ(rows[1], (EdgeRow{"m0.py::work", "z.py::shared", "CALLS", 3, stored(0.6f)}));
}

TEST_F(CallIndexTest, LanguageServerEdgesJoinResolvedNodes) {
  add({make_node("a.py::f", "python", 1, "def f(): pass"), make_node("a.py::g", "python", 2, "def g(): pass"),
       make_node("b.py::h", "python", 1, "def h(): pass"),
       make_node("b.py::k", "python", 2, "def k(): pass")});
  link("b.py::h", "b.py::k", "IMPORTS");
  db::upsert_lsp_edges(db, {{.source_fqn = "a.py::f", .target_fqn = "a.py::g", .edge_type = "CALLS"},
                            // by file and name, ignoring case
                            {.source_fqn = "a.py::f", .target_fqn = "b.py::H", .edge_type = "REFERENCES"},
                            {.source_fqn = "a.py::f", .target_fqn = "a.py::F", .edge_type = "CALLS"},
                            // recursion
                            {.source_fqn = "a.py::g", .target_fqn = "a.py::g", .edge_type = "CALLS"},
                            {.source_fqn = "a.py::f", .target_fqn = "c.py::nowhere", .edge_type = "CALLS"},
                            {.source_fqn = "b.py::h", .target_fqn = "b.py::k", .edge_type = "CALLS"}});

  EXPECT_EQ(CallResolver(db).integrate_lsp_edges(), 3u);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"a.py::f", "a.py::g", "CALLS", std::nullopt, 1.0},
                                           {"a.py::g", "a.py::g", "CALLS", std::nullopt, 1.0}}));
  EXPECT_EQ(edges("REFERENCES"),
            (std::vector<EdgeRow>{{"a.py::f", "b.py::h", "REFERENCES", std::nullopt, 1.0}}));
  // Only the row that resolved by file and name is chosen again, and it is written as a duplicate.
  EXPECT_EQ(CallResolver(db).integrate_lsp_edges(), 1u);
  EXPECT_EQ(edges("REFERENCES").size(), 1u);
}

// A call both the scan and a language server found is one edge, the scan's, which knows the line; both when
// the whole index runs and when the caller is scanned again.
TEST_F(CallIndexTest, ALanguageServersCallTheScanFoundIsOneEdge) {
  add({make_node("a.py::f", "python", 1, "def f():\n    g()"),
       make_node("a.py::g", "python", 5, "def g(): pass"),
       make_node("a.py::h", "python", 6, "def h(): pass")});
  db::upsert_lsp_edges(db, {{.source_fqn = "a.py::f", .target_fqn = "a.py::g", .edge_type = "CALLS"},
                            {.source_fqn = "a.py::f", .target_fqn = "a.py::h", .edge_type = "CALLS"}});
  const std::vector<EdgeRow> expected{{"a.py::f", "a.py::g", "CALLS", 2, stored(0.75f)},
                                      {"a.py::f", "a.py::h", "CALLS", std::nullopt, 1.0}};
  run_pass(db);
  EXPECT_EQ(edges(), expected);
  CallResolver(db).rescan_callers({.files = {"a.py"}});
  EXPECT_EQ(edges(), expected);
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
