#include "graph/fqn.hpp"

#include <gtest/gtest.h>

#include "graph/query_engine/impact_report.hpp"

namespace zarn::graph {
namespace {

TEST(Fqn, DotsAfterTheFilePartBecomeSeparators) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"src/auth.ts::AuthService.validate", "src/auth.ts::AuthService::validate"},
      {"a.py::Outer.Inner.run", "a.py::Outer::Inner::run"},
      {"x.ts::A::b.c", "x.ts::A::b::c"},
      {"::a.b", "::a::b"},
      {"foo.bar", "foo.bar"},
      {"lib.rs::plain", "lib.rs::plain"},
      {"", ""},
  };
  for (auto [typed, stored] : kCases) EXPECT_EQ(normalize_fqn(typed), stored) << typed;
}

TEST(Fqn, FormatWords) {
  using query_engine::ImpactFormat;
  using query_engine::is_tree_or_mermaid_format;
  EXPECT_EQ(is_tree_or_mermaid_format("tree"), ImpactFormat::Tree);
  EXPECT_EQ(is_tree_or_mermaid_format("mermaid"), ImpactFormat::Mermaid);
  for (std::string_view word : {"list", "", "Tree", "graph", " tree", "MERMAID"}) {
    EXPECT_EQ(is_tree_or_mermaid_format(word), ImpactFormat::List) << word;
  }
}

}  // namespace
}  // namespace zarn::graph
