#include "main/commands/query_support.hpp"

#include <gtest/gtest.h>

#include "db/fixture.hpp"

namespace zarn::main::commands {
namespace {

using db::testing::make_node;
using Resolved = std::pair<std::string, std::string>;

class ResolveSymbol : public db::testing::IndexTest {
protected:
  void SetUp() override {
    db::Node method = make_node("m", "validateToken", "src/a.ts");
    method.fqn = "src/a.ts::Auth::validateToken";
    db::testing::add_nodes(db, {method, make_node("c", "Cls", "x.ts"), make_node("cm", "run", "x.ts::Cls"),
                                make_node("r2", "run", "y.ts")});
  }

  // The resolved name and what was said about it on standard error.
  Resolved resolve(std::string_view symbol, bool with_index = true) {
    ::testing::internal::CaptureStderr();
    std::string name = resolve_symbol_name(with_index ? &db : nullptr, symbol);
    return {name, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(ResolveSymbol, ExactThenFileAndNameThenAUniqueBareName) {
  EXPECT_EQ(resolve("x.ts::Cls"), Resolved("x.ts::Cls", ""));
  EXPECT_EQ(resolve("x.ts::Cls.run").first, "x.ts::Cls::run");
  EXPECT_EQ(resolve("x.ts::Cls.run").second, "\tresolved x.ts::Cls.run -> x.ts::Cls::run\n");
  for (std::string_view typed : {"src/a.ts::validateToken", "src/a.ts::function validateToken(",
                                 "validateToken", "export function validateToken(t: string)"}) {
    EXPECT_EQ(resolve(typed).first, "src/a.ts::Auth::validateToken") << typed;
  }
}

TEST_F(ResolveSymbol, NothingOrSeveralKeepTheNormalisedText) {
  EXPECT_EQ(resolve("run"), Resolved("run", ""));  // two of them
  EXPECT_EQ(resolve("nosuch.py::a.b").first, "nosuch.py::a::b");
  EXPECT_EQ(resolve("x.ts::Cls", false).first, "x.ts::Cls");
  EXPECT_EQ(resolve("q.ts::A.b", false), Resolved("q.ts::A::b", "\tresolved q.ts::A.b -> q.ts::A::b\n"));
}

TEST(QueryTexts, NotFoundHelpOnlyForMissingNodes) {
  const Error other = format_symbol_not_found(Error("disk I/O error"), "s");
  EXPECT_EQ(other.message(), "disk I/O error");
  EXPECT_TRUE(format_symbol_not_found(Error("Node not found: a::b"), "a.b")
                  .message()
                  .starts_with("Node not found: a::b\n  No indexed symbol matches 'a.b'. Accepted forms: "));
}

TEST(QueryTexts, LogicPaths) {
  graph::query_engine::LogicPath path{
      .nodes = {make_node("a", "main", "app.py"), make_node("b", "run", "r.py")},
      .edges_description = {"CALLS []"},
      .total_cost = 22.25f};
  ::testing::internal::CaptureStdout();
  print_logic_paths({path, path}, "s", "e", {});
  print_logic_paths({}, "app.py::x", "lib.py::y", {});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Path 1 (cost: 22.2):\n  → main (app.py)\n  → run (r.py)\n\n"
            "Path 2 (cost: 22.2):\n  → main (app.py)\n  → run (r.py)\n\n"
            "No path found between app.py::x and lib.py::y\n");
}

}  // namespace
}  // namespace zarn::main::commands
