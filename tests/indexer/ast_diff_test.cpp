// Symbol-level differences of a file before and after a re-index.
#include "indexer/ast_diff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn::indexer::incremental {
namespace {

using db::AstDiff;
using db::AstDiffKind;
using db::Node;

constexpr std::string_view kPath = "src/shop.py";

Node symbol(std::string name, std::optional<std::string> body, std::optional<std::string> signature = {},
            bool exported = false, std::string type = "function") {
  Node node;
  node.id = "id-" + name;
  node.name = name;
  node.fqn = std::string(kPath) + "::" + name;
  node.file_path = std::string(kPath);
  node.type = std::move(type);
  node.raw_body = std::move(body);
  node.signature = std::move(signature);
  node.is_exported = exported;
  return node;
}

std::vector<std::string> kinds_of(const std::vector<AstDiff>& diffs) {
  std::vector<std::string> kinds;
  for (const AstDiff& d : diffs)
    kinds.push_back(std::string(db::ast_diff_kind_name(d.diff_type)) + " " + d.symbol_fqn);
  return kinds;
}

TEST(AstDiffs, ClassifiesEachKindOfChange) {
  struct Case {
    const char* what;
    std::vector<Node> before, after;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"unchanged", {symbol("a", "x")}, {symbol("a", "x")}, {}},
      {"renamed with the same body",
       {symbol("a", "body")},
       {symbol("b", "body")},
       {"renamed src/shop.py::a"}},
      {"renamed where the body spells the name",
       {symbol("total", "def total(items):\n    return sum(items)")},
       {symbol("subtotal", "def subtotal(items):\n    return sum(items)")},
       {"renamed src/shop.py::total"}},
      {"renamed and edited where the body spells the name",
       {symbol("total", "def total(items):\n    return sum(items)")},
       {symbol("subtotal", "def subtotal(items):\n    return max(items)")},
       {"removed src/shop.py::total", "added src/shop.py::subtotal"}},
      {"renamed and edited",
       {symbol("a", "body")},
       {symbol("b", "edited")},
       {"removed src/shop.py::a", "added src/shop.py::b"}},
      {"renamed without a body",
       {symbol("a", std::nullopt)},
       {symbol("b", std::nullopt)},
       {"removed src/shop.py::a", "added src/shop.py::b"}},
      {"renamed to another kind",
       {symbol("a", "body")},
       {symbol("b", "body", {}, false, "class")},
       {"removed src/shop.py::a", "added src/shop.py::b"}},
      {"signature and body changed",
       {symbol("a", "x", "a(x)")},
       {symbol("a", "y", "a(x, y)")},
       {"signature_changed src/shop.py::a"}},
      {"signature gained",
       {symbol("a", "x")},
       {symbol("a", "x", "a()")},
       {"signature_changed src/shop.py::a"}},
      {"exported and edited",
       {symbol("a", "x")},
       {symbol("a", "y", {}, true)},
       {"body_changed src/shop.py::a", "visibility_changed src/shop.py::a"}},
      {"groups in order",
       {symbol("z", "1"), symbol("m", "2")},
       {symbol("m", "3"), symbol("b", "4")},
       {"removed src/shop.py::z", "added src/shop.py::b", "body_changed src/shop.py::m"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds_of(compute_ast_diffs(c.before, c.after, kPath)), c.expected) << c.what;
}

TEST(AstDiffs, SummariesAndSnippets) {
  const std::vector<AstDiff> renamed =
      compute_ast_diffs({symbol("a", "def a(): pass", "a()")}, {symbol("b", "def b(): pass", "b()")}, kPath);
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0], (AstDiff{"src/shop.py::a", AstDiffKind::renamed, "`a` renamed to `b`", "a()", "b()",
                                 "src/shop.py::b"}));

  const std::vector<AstDiff> removed =
      compute_ast_diffs({symbol("Cart", "body", "class Cart", false, "class")}, {}, kPath);
  EXPECT_EQ(removed,
            (std::vector<AstDiff>{{"src/shop.py::Cart", AstDiffKind::removed,
                                   "class `Cart` removed from src/shop.py", "class Cart", std::nullopt}}));

  const std::vector<AstDiff> added = compute_ast_diffs({}, {symbol("f", "x")}, kPath);
  EXPECT_EQ(added, (std::vector<AstDiff>{{"src/shop.py::f", AstDiffKind::added,
                                          "function `f` added to src/shop.py", std::nullopt, ""}}));

  const std::vector<AstDiff> exported =
      compute_ast_diffs({symbol("f", "x")}, {symbol("f", "x", {}, true)}, kPath);
  EXPECT_EQ(exported, (std::vector<AstDiff>{{"src/shop.py::f", AstDiffKind::visibility_changed,
                                             "`f` now exported", "exported: false", "exported: true"}}));
}

TEST(AstDiffs, TheLaterOfTwoNodesWithOneFqnTakesPart) {
  const std::vector<Node> before = {symbol("a", "old"), symbol("a", "same")};
  EXPECT_TRUE(compute_ast_diffs(before, {symbol("a", "same")}, kPath).empty());
  EXPECT_EQ(snapshot_symbols(before).at("src/shop.py::a").body_hash,
            snapshot_symbols({symbol("a", "same")}).at("src/shop.py::a").body_hash);
}

}  // namespace
}  // namespace zarn::indexer::incremental
