// The hot statements use the indexes meant for them. Each operation runs with a statement observer, and
// every statement it ran is explained with the planner's default knowledge (no ANALYZE yet), as on a new
// index.

#include <gtest/gtest.h>

#include <functional>

#include "db/graph_db/edges.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/node_writes.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/search_text.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

std::vector<std::string> g_seen;
void remember(std::string_view sql) {
  g_seen.emplace_back(sql);
}

// The plan lines of every statement that `operation` ran, joined.
std::string plans_of(const GraphDb& db, const std::function<void()>& operation) {
  g_seen.clear();
  observe_statements(remember);
  operation();
  observe_statements(nullptr);
  std::string plans;
  for (const std::string& sql : g_seen) {
    auto explain = db.connection()->prepare_once("EXPLAIN QUERY PLAN " + sql);
    while (explain.step()) plans += explain.text(explain.column_index("detail")) + "\n";
  }
  return plans;
}

struct PlanCase {
  std::string name;
  std::function<void(const GraphDb&)> operation;
  std::vector<std::string> expected;  // fragments of the plan
};

TEST_F(IndexTest, HotStatementsUseTheirIndexes) {
  add_nodes(db, {make_node("a", "alpha", "a.rs"), make_node("b", "beta", "b.rs")});
  insert_edges(db, {make_edge("a", "b")});
  const PlanCase cases[] = {
      {"same-name callables",
       [](const GraphDb& d) {
         count_same_name_callables(d, "run", {"go", "java"}, {"x::run"});
       },
       {"USING INDEX idx_nodes_name (name=?)"}},
      {"symbols in matching files",
       [](const GraphDb& d) { find_symbols_in_matching_files(d, "src/auth", 10); },
       {"SCAN file_cache", "USING INDEX idx_nodes_file (file_path=?)"}},
      {"nodes of a file",
       [](const GraphDb& d) { get_nodes_by_file(d, "a.rs"); },
       {"idx_nodes_file (file_path=?)"}},
      {"node by fqn", [](const GraphDb& d) { get_node_by_fqn(d, "a.rs::alpha"); }, {"(fqn=?)"}},
      {"node by name, any case",
       [](const GraphDb& d) { find_nodes_by_name(d, "Alpha", 5); },
       {"idx_nodes_name_nocase (name=?)"}},
      {"incoming edges",
       [](const GraphDb& d) { get_incoming_edges(d, "b"); },
       {"idx_edges_target (target_id=?)", "idx_folder_imports_folder (folder=?)"}},
      {"outgoing links",
       [](const GraphDb& d) { get_outgoing_links(d, "a"); },
       {"edges USING INDEX idx_edges_source", "idx_folder_imports_unique (source_id=?)",
        "idx_nodes_file (file_path>? AND file_path<?)"}},
      {"stale dependents",
       [](const GraphDb& d) { mark_dependents_stale(d, "b.rs"); },
       {"idx_nodes_file (file_path=?)", "idx_edges_target (target_id=?)"}},
      {"related files",
       [](const GraphDb& d) { get_related_files(d, "a.rs", 5); },
       {"idx_nodes_file (file_path=?)", "idx_folder_imports_folder (folder=?)",
        "idx_nodes_file (file_path>? AND file_path<?)"}},
      {"external call sites",
       [](const GraphDb& d) { get_external_call_sites(d, "b.rs"); },
       {"idx_nodes_file (file_path=?)", "idx_folder_imports_folder (folder=?)"}},
      {"back-fill check",
       [](const GraphDb& d) { backfill_search_text(d); },
       {"idx_nodes_search_text_pending"}},
      {"lsp edges of a file",
       [](const GraphDb& d) { delete_lsp_edges_by_source(d, "src/a.ts"); },
       {"(source_fqn>? AND source_fqn<?)"}},
  };
  for (const PlanCase& c : cases) {
    const std::string plans = plans_of(db, [&] { c.operation(db); });
    for (const std::string& fragment : c.expected)
      EXPECT_NE(plans.find(fragment), std::string::npos) << c.name << ":\n" << plans;
    EXPECT_EQ(plans.find("SCAN nodes\n"), std::string::npos) << c.name << ":\n" << plans;
    EXPECT_EQ(plans.find("SCAN edges\n"), std::string::npos) << c.name << ":\n" << plans;
  }
}

}  // namespace
}  // namespace zarn::db::testing
