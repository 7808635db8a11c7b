#include "graph/query_engine/impact_report.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "graph_fixture.hpp"

namespace zarn::graph::testing {
namespace {

using query_engine::impact_analysis;
using query_engine::ImpactFormat;

// The two-file Python project: main calls helper at line 7, and first's file imports it at line 1.
class HelperImpact : public GraphTest {
protected:
  void SetUp() override {
    nodes({make_node("h", "helper", "lib.py", 1), make_node("f", "first", "app.py", 3),
           make_node("m", "main", "app.py", 6)});
    edges({make_edge("m", "h", "CALLS", 7), make_edge("f", "h", "IMPORTS", 1)});
  }
};

TEST_F(HelperImpact, Tree) {
  const auto result = impact_analysis(engine, "lib.py::helper", 5, ImpactFormat::Tree);
  EXPECT_EQ(result.report,
            "helper [lib.py::helper]\n"
            "  ├── main (function) — CALLS at app.py:7\n"
            "  ├── first (function) — IMPORTS at app.py:1\n");
  EXPECT_EQ(result.note, std::nullopt);
}

TEST_F(HelperImpact, List) {
  EXPECT_EQ(impact_analysis(engine, "lib.py::helper", 5, ImpactFormat::List).report,
            "Impact Analysis for: helper (lib.py::helper)\n"
            "Total dependents: 2\n\n"
            "  [depth 1] main (function)\n    → CALLS (depth 1)\n    at app.py:7\n    in: app.py\n\n"
            "  [depth 1] first (function)\n    → IMPORTS (depth 1)\n    at app.py:1\n    in: app.py\n\n");
  EXPECT_EQ(impact_analysis(engine, "app.py::main", 5, ImpactFormat::List).report,
            "Impact Analysis for: main (app.py::main)\nTotal dependents: 0\n\n");
  EXPECT_EQ(impact_analysis(engine, "lib.py::helper", 0, ImpactFormat::Tree).report,
            "helper [lib.py::helper]\n");
}

TEST_F(HelperImpact, Mermaid) {
  EXPECT_EQ(impact_analysis(engine, "lib.py::helper", 5, ImpactFormat::Mermaid).report,
            "graph TD\n"
            "    lib_py__helper[\"helper (function)\"]\n"
            "    style lib_py__helper fill:#ff9,stroke:#f90\n"
            "    dep_m[\"main\"] -->|CALLS| lib_py__helper\n"
            "    dep_f[\"first\"] -->|IMPORTS| lib_py__helper\n");
}

TEST_F(HelperImpact, AMissingSymbolIsNamed) {
  try {
    impact_analysis(engine, "lib.py::nosuch", 5, ImpactFormat::Tree);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Node not found: lib.py::nosuch");
  }
}

TEST_F(GraphTest, DeeperReportsNestUnderTheirParents) {
  nodes({make_node("s", "save", "s.rs", 1), make_node("a", "handle", "a.rs", 1),
         make_node("b", "run", "b.rs::Job", 1, "method"), make_node("c", "run", "c.rs::Task", 1, "method"),
         make_node("d", "main", "d.rs", 1)});
  edges({make_edge("a", "s", "CALLS", 2), make_edge("b", "a"), make_edge("c", "a"), make_edge("d", "b"),
         make_edge("d", "c"), make_edge("b", "s", "IMPORTS")});
  EXPECT_EQ(impact_analysis(engine, "s.rs::save", 3, ImpactFormat::Tree).report,
            "save [s.rs::save]\n"
            "  ├── handle (function) — CALLS at a.rs:2\n"
            "    ├── Task::run (method) — CALLS\n"
            "  ├── Job::run (method) — IMPORTS\n"
            "    ├── main (function) — CALLS\n");
  EXPECT_EQ(impact_analysis(engine, "s.rs::save", 3, ImpactFormat::Mermaid).report,
            "graph TD\n"
            "    s_rs__save[\"save (function)\"]\n"
            "    style s_rs__save fill:#ff9,stroke:#f90\n"
            "    dep_a[\"handle\"] -->|CALLS| s_rs__save\n"
            "    dep_b[\"Job::run\"] -->|IMPORTS| s_rs__save\n"
            "    dep_c[\"Task::run\"] -->|CALLS| dep_a\n"
            "    dep_d[\"main\"] -->|CALLS| dep_b\n");
  const std::string list = impact_analysis(engine, "s.rs::save", 3, ImpactFormat::List).report;
  EXPECT_NE(list.find("  [depth 2] run (method)\n    → CALLS (depth 1) → CALLS\n    via handle\n    in: "
                      "c.rs::Task\n\n"),
            std::string::npos)
      << list;
}

TEST_F(GraphTest, MembersOfAContainerAreRootsAndNamedAsVia) {
  nodes({make_node("c", "Store", "c.rs", 1, "class"), make_node("m", "get", "c.rs", 2, "method"),
         make_node("u", "reader", "u.rs", 1)});
  edges({make_edge("c", "m", "CONTAINS"), make_edge("u", "m", "CALLS", 5)});
  EXPECT_EQ(impact_analysis(engine, "c.rs::Store", 2, ImpactFormat::Tree).report,
            "Store [c.rs::Store]\n  ├── reader (function) — CALLS via get at u.rs:5\n");
  EXPECT_NE(
      impact_analysis(engine, "c.rs::Store", 2, ImpactFormat::List).report.find("    via get at u.rs:5\n"),
      std::string::npos);
  EXPECT_NE(
      impact_analysis(engine, "c.rs::Store", 2, ImpactFormat::Mermaid).report.find("-->|CALLS| c_rs__Store"),
      std::string::npos);
}

TEST_F(GraphTest, SharedNamesInTypedReceiverLanguagesGiveANote) {
  auto java = [](std::string id, std::string file, std::string type = "method") {
    db::Node node = make_node(std::move(id), "save", std::move(file), 1, std::move(type));
    node.language = "java";
    return node;
  };
  db::Node rust = make_node("r", "save", "r.rs", 1);
  nodes({java("a", "A.java"), java("b", "B.java"), java("c", "C.java"),
         java("k", "A.java::save", "constructor"), rust});
  const auto list = impact_analysis(engine, "A.java::save", 1, ImpactFormat::List);
  EXPECT_EQ(list.note,
            "\n2 other symbol(s) named save exist in the index; calls to them through a receiver are linked "
            "only when the receiver's type is known\n");
  EXPECT_TRUE(impact_analysis(engine, "A.java::save", 1, ImpactFormat::Tree).note);
  EXPECT_FALSE(impact_analysis(engine, "A.java::save", 1, ImpactFormat::Mermaid).note);
}

TEST_F(GraphTest, QuotesCannotEndAMermaidLabel) {
  db::Node section = make_node("q", "say \"hi\"", "README.md", 1, "markdown_section");
  nodes({section, make_node("u", "user", "u.rs")});
  edges({make_edge("u", "q", "LINKS")});
  EXPECT_EQ(impact_analysis(engine, section.fqn, 1, ImpactFormat::Mermaid).report,
            "graph TD\n"
            "    README_md__say__hi_[\"say #quot;hi#quot; (markdown_section)\"]\n"
            "    style README_md__say__hi_ fill:#ff9,stroke:#f90\n"
            "    dep_u[\"user\"] -->|LINKS| README_md__say__hi_\n");
}

}  // namespace
}  // namespace zarn::graph::testing

namespace zarn::graph::testing {
namespace {

// 2,000 callers of `hub`, and one caller of the first of them, one depth further out.
class WideImpact : public GraphTest {
protected:
  void SetUp() override {
    std::vector<db::Node> all{make_node("hub", "hub", "lib.py", 1), make_node("far", "far", "far.py", 1)};
    std::vector<db::Edge> links{make_edge("far", "c0", "CALLS", 2)};
    for (int i = 0; i < 2000; ++i) {
      const std::string id = "c" + std::to_string(i);
      all.push_back(make_node(id, "caller_" + std::to_string(i), "callers/c" + std::to_string(i) + ".py", 1));
      links.push_back(make_edge(id, "hub", "CALLS", 3));
    }
    nodes(all);
    edges(links);
  }

  static size_t count_of(const std::string& text, std::string_view piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
};

// Each format shows the nearest dependents within the token budget, says how many it left out at each depth,
// and shows exactly as many as asked, or all for 0.
TEST_F(WideImpact, ShowsTheNearestWithinTheBudgetAndSaysWhatItLeftOut) {
  struct Case {
    ImpactFormat format;
    std::string_view per_hit;  // a piece that every shown dependent's text holds once
    std::string_view prefix;   // of the lines on what was left out
  };
  for (const Case& c : {Case{ImpactFormat::List, "[depth ", "  "}, Case{ImpactFormat::Tree, "├── ", "  "},
                        Case{ImpactFormat::Mermaid, "-->|CALLS|", "    %% "}}) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const std::string bounded = impact_analysis(engine, "lib.py::hub", 5, c.format).report;
    const size_t shown = count_of(bounded, c.per_hit);
    EXPECT_GT(shown, 10u);
    EXPECT_LT(shown, 2000u);
    EXPECT_LE(bounded.size(), query_engine::kImpactTokenBudget * 4 + 1000);
    EXPECT_NE(bounded.find(fmt::format("{}… {} more at depth 1\n", c.prefix, 2000 - shown)),
              std::string::npos);
    EXPECT_NE(bounded.find(fmt::format("{}… 1 more at depth 2\n", c.prefix)), std::string::npos);
    EXPECT_NE(
        bounded.find(fmt::format("{}{} of 2001 dependents shown, nearest first; a larger limit shows more",
                                 c.prefix, shown)),
        std::string::npos);

    const std::string three = impact_analysis(engine, "lib.py::hub", 5, c.format, {.max_results = 3}).report;
    EXPECT_EQ(count_of(three, c.per_hit), 3u);
    EXPECT_NE(three.find("… 1997 more at depth 1"), std::string::npos);

    const std::string all = impact_analysis(engine, "lib.py::hub", 5, c.format, {.max_results = 0}).report;
    EXPECT_EQ(count_of(all, c.per_hit), 2001u);
    EXPECT_EQ(all.find("more at depth"), std::string::npos);
  }
}

}  // namespace
}  // namespace zarn::graph::testing
