// Scores and reasons of each pool, worked out by hand from the formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graph/query_engine/search/index_reads.hpp"
#include "search_fixture.hpp"

namespace zarn::graph::query_engine::testing {
namespace {

TEST_F(SearchIndex, ExactNameMatchPrefersTheDefinitionTheQuestionPointsAt) {
  db::Node args = symbol("n1", "parse_args", "cli/args.py", 10, 30);
  args.is_exported = true;
  add({args, symbol("n2", "parse_args", "tools/util.py", 5, 9), symbol("n3", "main", "cli/main.py", 1, 3)});
  link("n3", "n1", 2);

  const SearchResult result = run("parse_args in cli");
  ASSERT_FALSE(result.hits.empty());  // then the full-text rows of either word
  const ScoredNode& hit = result.hits[0];
  EXPECT_EQ(hit.node.id, "n1");
  // body min(20 / 100, 1) × 0.2 = 0.04; degree min(2 / 75, 1) × 0.25; distinguishable: +0.5.
  EXPECT_FLOAT_EQ(hit.score, ((0.04f + 60.0f) + 2.0f / 75.0f * 0.25f) + 0.5f);
  EXPECT_EQ(hit.reason,
            "exact symbol match (\"parse_args\"), 1 dependents - 1 of 2 definitions, matched by cli");
  EXPECT_EQ(hit.dependents, 1);
  EXPECT_TRUE(result.ambiguities.empty());
}

TEST_F(SearchIndex, AnAmbiguousCodeShapedNameKeepsThreeAndReportsTheRest) {
  std::vector<db::Node> nodes;
  const char* classes[] = {"PageA", "PageB", "PageC", "PageD"};
  for (int i = 0; i < 4; ++i) {
    const std::string file = i < 2 ? "views/a.py" : "views/b.py";
    db::Node method =
        symbol(std::string("m") + classes[i], "render_page", file, i % 2 ? 20 : 1, i % 2 ? 23 : 4, "method");
    method.fqn = file + "::" + classes[i] + "::render_page";
    nodes.push_back(method);
  }
  nodes.push_back(symbol("go", "go", "app/run.py", 1, 2));
  nodes.push_back(symbol("stop", "stop", "app/run.py", 5, 6));
  add(nodes);
  link("go", "mPageD");
  link("stop", "mPageD");
  link("go", "mPageA");

  const SearchResult result = run("render_page");
  ASSERT_GE(result.hits.size(), 3u);
  const std::string suffix = " - 1 of 4 definitions, the question did not say which";
  // body min(3 / 100, 1) × 0.2 = 0.006 each; degree (2 × dependents) / 75 × 0.25; no bonus.
  EXPECT_EQ(result.hits[0].node.id, "mPageD");
  EXPECT_FLOAT_EQ(result.hits[0].score, (0.006f + 60.0f) + 4.0f / 75.0f * 0.25f);
  EXPECT_EQ(result.hits[0].reason, "exact symbol match (\"render_page\"), 2 dependents" + suffix);
  EXPECT_EQ(result.hits[1].node.id, "mPageA");
  EXPECT_FLOAT_EQ(result.hits[1].score, (0.006f + 60.0f) + 2.0f / 75.0f * 0.25f);
  EXPECT_EQ(result.hits[2].node.id, "mPageB");
  EXPECT_FLOAT_EQ(result.hits[2].score, 0.006f + 60.0f);
  ASSERT_EQ(result.ambiguities.size(), 1u);
  EXPECT_EQ(
      result.ambiguities[0],
      (Ambiguity{
          .name = "render_page", .total = 4, .shown = 3, .samples = {"PageD", "PageA", "PageB", "PageC"}}));
  // Kept nodes come back whole.
  EXPECT_EQ(result.hits[0].node.fqn, "views/b.py::PageD::render_page");
}

// The term is matched as written, ASCII case aside: its '_' and '%' are no wildcards, and a term of '_'
// alone holds nothing to match.
TEST_F(SearchIndex, NameContainsTakesTheTermAsWritten) {
  db::Node loose = symbol("x1", "maxXretries", "net/retry.py", 1, 11);
  loose.is_exported = true;
  db::Node shouted = symbol("x4", "MAX_RETRIES_CAP", "net/retry.py", 40, 50);
  shouted.is_exported = true;
  add({loose, symbol("x2", "max_retries_total", "net/retry.py", 20, 21),
       symbol("x3", "maxretries", "net/retry.py", 30, 31), shouted, symbol("x5", "pct_done", "ui.py", 1, 2)});

  SearchState s = state("max_retries");
  name_contains_pool(s, "max_retries");
  ASSERT_EQ(s.hits.size(), 2u);
  EXPECT_EQ(s.hits[0].node.id, "x4");  // exported first
  EXPECT_FLOAT_EQ(s.hits[0].score, 0.0f + (0.1f * 0.2f + 50.0f));
  EXPECT_EQ(s.hits[0].reason, "name contains \"max_retries\", 0 dependents");
  EXPECT_EQ(s.hits[1].node.id, "x2");
  EXPECT_FLOAT_EQ(s.hits[1].score, 0.0f + (0.01f * 0.2f + 50.0f));

  for (const char* term : {"_", "%_%", "%Done"}) {
    SearchState wild = state(term);
    name_contains_pool(wild, term);
    EXPECT_TRUE(wild.hits.empty()) << term;
  }
}

TEST_F(SearchIndex, FilePathPoolScoresBySignalsAndKeepsTheLimit) {
  db::Node start = symbol("s", "start", "src/app.py", 1, 10);
  start.is_exported = true;
  add({start, symbol("h", "helper", "src/app.py", 12, 20), symbol("t", "tail", "src/app.py", 30, 31),
       symbol("c", "caller", "src/main.py", 1, 2)});
  link("c", "s");
  churn("src/app.py", 0.4);

  SearchState s = state("crash in src/app.py.", 2);
  const std::vector<ScoredNode> pool = file_path_pool(s);
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_EQ(pool[0].node.id, "s");
  EXPECT_FLOAT_EQ(pool[0].score, static_cast<float>(0.4 * 0.35) + (4.0f + 1.0f / 50.0f * 0.3f));
  EXPECT_EQ(pool[0].reason,
            "file path mentioned in query (\"src/app.py\"), exported symbol, high churn (40%)");
  EXPECT_EQ(pool[1].node.id, "h");
  EXPECT_FLOAT_EQ(pool[1].score, static_cast<float>(0.4 * 0.35) + 3.5f);
  EXPECT_EQ(pool[1].reason, "file path mentioned in query (\"src/app.py\"), high churn (40%)");

  SearchState none = state("src/app.py", 0);
  EXPECT_TRUE(file_path_pool(none).empty());
}

TEST_F(SearchIndex, FullTextHitWeighsEverySignal) {
  db::Node spin = symbol("spin", "spin", "lib/motor.py", 1, 51);
  spin.is_exported = true;
  spin.docstring = "Frobnicate the widget quickly";
  std::vector<db::Node> nodes{spin};
  for (int i = 0; i < 6; ++i)
    nodes.push_back(
        symbol("c" + std::to_string(i), "c" + std::to_string(i), "app/use.py", 1 + 3 * i, 2 + 3 * i));
  add(nodes);
  for (int i = 0; i < 6; ++i) link("c" + std::to_string(i), "spin");
  churn("lib/motor.py", 0.6);
  sql("INSERT INTO node_embeddings (node_id, vector_json, updated_at) VALUES ('spin', '{\"widget\": 1.0}', "
      "1);"
      "INSERT INTO meta (key, value) VALUES ('tfidf_doc_count', '+10');"
      "INSERT INTO tfidf_df (term, df) VALUES ('frobnicate', 1), ('widget', 2);");
  engine.priority_paths = {"lib/"};

  const std::string query = "frobnicate widget";
  const float text = static_cast<float>(
      db::search_fts_ranked(*index, db::fts_and_match(query, db::stemming_enabled(*index)).text, 5)
          .at(0)
          .score);
  // The question's vector: tf 1/2 each, idf ln(10/1) + 1 and ln(10/2) + 1, scaled to unit length.
  const float frob = 0.5f * (std::log(10.0f) + 1.0f), widget = 0.5f * (std::log(5.0f) + 1.0f);
  const float semantic = widget / std::sqrt(frob * frob + widget * widget);
  EXPECT_NEAR(semantic, 0.61996f, 1e-4f);

  const SearchResult result = run(query);
  const ScoredNode* hit = find_hit(result, "spin");
  ASSERT_NE(hit, nullptr);
  // path +0.4, body 0.5 × 0.2, churn 0.06, exported 0.15, degree min(12 / 75, 1) × 0.25, name class 0.
  const float expected = 0.4f +
                         (0.1f + (static_cast<float>(0.6 * 0.1) +
                                  (0.3f * semantic + 0.4f * text + 0.0f + 0.15f + 12.0f / 75.0f * 0.25f))) +
                         0.0f;
  EXPECT_NEAR(hit->score, expected, 1e-5f);
  std::string reason = text > 0.5f ? fmt::format("high text relevance ({:.2f}), ", text) : "";
  EXPECT_EQ(hit->reason,
            reason + "semantic similarity (62%), exported symbol, 6 dependents, high churn (60%)");
  EXPECT_EQ(hit->node.docstring, spin.docstring);
}

TEST_F(SearchIndex, FullTextNameClassAndPlainReason) {
  add({symbol("a", "tokenize_input", "lib/a.py", 1, 2), symbol("b", "widget", "lib/b.py", 1, 2)});
  sql("UPDATE nodes SET docstring = 'gizmo' ;");

  SearchState s = state("gizmo tokenize_input widget");
  s.seen.insert("a");  // produced by an earlier pool
  full_text_pools(s);
  similarity_inputs(s);
  score_full_text_rows(s);
  ASSERT_EQ(s.hits.size(), 1u);
  // "widget" is a question token equal to the name: 0.6; no identifier token lies inside it.
  EXPECT_TRUE(s.hits[0].reason.starts_with("symbol name matches query (\"widget\")")) << s.hits[0].reason;
}

TEST_F(SearchIndex, FullTextPoolGetsCodeWhenMostlyDocumentsAndRowsOfTheExpansionTerms) {
  std::vector<db::Node> nodes = gizmo_documents(3, "notes", "gizmo gizmo gizmo");
  db::Node code = symbol("c", "run", "src/run.py", 1, 2);
  code.docstring = "a long text that names the gizmo once among many other words of no interest here";
  db::Node wired = symbol("w", "connect", "src/wire.py", 1, 2);
  wired.docstring = "widget";
  db::Node wired_test = symbol("t", "check", "tests/test_wire.py", 1, 2);
  wired_test.docstring = "widget";
  nodes.insert(nodes.end(), {code, wired, wired_test});
  add(nodes);

  const auto ids = [](const SearchState& s) {
    std::vector<std::string> out;
    for (const FtsRow& row : s.fts_pool) out.push_back(row.node.id);
    return out;
  };
  // Limit 1: the three best rows are documents, so the code supplement adds the best code row.
  SearchState mostly_documents = state("gizmo", 1);
  full_text_pools(mostly_documents);
  ASSERT_EQ(mostly_documents.fts_pool.size(), 4u);
  EXPECT_EQ(ids(mostly_documents).back(), "c");

  // The expansion terms add their rows outside tests, and a row already in the pool only once.
  const std::vector<std::string> terms{"widget", "gizmo"};
  SearchState expanded{.engine = engine,
                       .db = *index,
                       .query = "gizmo",
                       .expansion_terms = terms,
                       .limit = 10,
                       .analysis = analyze_query("gizmo", terms)};
  full_text_pools(expanded);
  const std::vector<std::string> pool = ids(expanded);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), "w"), 1);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), "t"), 0);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), "c"), 1);
  EXPECT_EQ(pool.size(), 5u);
}

// The AND query's rows come first; while they are fewer than the pool asks for, the OR query's rows follow,
// and a name whose words include an acronym is found by that acronym.
TEST_F(SearchIndex, FullTextPoolFillsFromTheOrQueryAndFindsAcronyms) {
  db::Node all = symbol("all", "route", "web/core.py", 1, 2);
  all.docstring = "dispatch the request to its view";
  db::Node some = symbol("some", "handle", "web/base.py", 1, 2);
  some.docstring = "dispatch a request";
  db::Node client = symbol("client", "getHTTPClient", "web/net.py", 1, 2);
  add({all, some, client, symbol("none", "unrelated", "web/other.py", 1, 2)});

  const auto pool_of = [&](std::string_view query) {
    SearchState s = state(query);
    full_text_pools(s);
    std::vector<std::string> out;
    for (const FtsRow& row : s.fts_pool) out.push_back(row.node.id);
    return out;
  };
  EXPECT_EQ(pool_of("dispatch request view"), (std::vector<std::string>{"all", "some"}));
  EXPECT_EQ(pool_of("http client"), std::vector<std::string>{"client"});
}

TEST_F(SearchIndex, DocumentsThatQuoteTheQuestionAreDemoted) {
  db::Node quoted = symbol("q", "Sample prompts", "docs/bench.md", 1, 4, "markdown_section", "markdown");
  quoted.docstring =
      "Q12: how does the parser recover from syntax errors inside nested blocks\nexpected: parse_file";
  db::Node shared = quoted;
  shared.id = "r";
  shared.name = "Parser recover notes";
  shared.fqn = "docs/bench.md::Parser recover notes";
  const QueryAnalysis analysis =
      analyze_query("How does the parser recover from syntax errors inside nested blocks?", {});
  EXPECT_TRUE(quotes_the_question(quoted, analysis));
  EXPECT_FALSE(quotes_the_question(shared, analysis));
  db::Node code = quoted;
  code.type = "function";
  EXPECT_FALSE(quotes_the_question(code, analysis));
  EXPECT_FALSE(quotes_the_question(quoted, analyze_query("parser recover syntax errors", {})));

  add({quoted});
  const SearchResult result = run("How does the parser recover from syntax errors inside nested blocks?");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_TRUE(result.hits[0].reason.ends_with(" - quotes the question")) << result.hits[0].reason;
}

TEST_F(SearchIndex, FullTextFiltersLeaveOutTestsOrDocuments) {
  db::Node test = symbol("t", "parse_config_test", "tests/config.py", 1, 2);
  test.is_test = true;
  add({symbol("p", "parse_config", "src/config.py", 4, 5),
       symbol("d", "parse_config", "README.md", 1, 2, "section", "markdown"), test});
  const auto ids = [&](FtsFilter filter) {
    std::vector<std::string> out;
    for (const FtsRow& row : ranked_fts_rows(*index, filter, db::fts_and_match("parse", false), 10))
      out.push_back(row.node.id);
    std::ranges::sort(out);
    return out;
  };
  EXPECT_EQ(ids(FtsFilter::all), (std::vector<std::string>{"d", "p", "t"}));
  EXPECT_EQ(ids(FtsFilter::code), (std::vector<std::string>{"p", "t"}));
  EXPECT_EQ(ids(FtsFilter::non_test), (std::vector<std::string>{"d", "p"}));
}

}  // namespace
}  // namespace zarn::graph::query_engine::testing
