#include "db/graph_db/fts_search.hpp"

#include <gtest/gtest.h>

#include "db/graph_db/maintenance.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

void expect_fts_intact(const GraphDb& db) {
  EXPECT_NO_THROW(
      db.connection()->execute("INSERT INTO nodes_fts(nodes_fts, rank) VALUES('integrity-check', 1)"));
}

class FtsTest : public IndexTest {
protected:
  void SetUp() override {
    Node doc = make_node("d", "parse_config", "README.md", 1, "section");
    doc.language = "markdown";
    Node test = make_node("t", "parse_config_test", "tests/config.rs");
    test.is_test = true;
    Node sig = make_node("s", "load", "src/load.rs");
    sig.signature = "fn load(config: ParseConfig)";
    add_nodes(db, {make_node("p", "parse_config", "src/config.rs", 4), doc, test, sig});
  }
};

std::vector<std::string> hit_ids(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const SearchHit& hit : hits) out.push_back(hit.node.id);
  return out;
}

TEST_F(FtsTest, RankedSearchesPutTheBestMatchFirst) {
  auto hits = search_fts_ranked(db, "parse* AND config*", 10);
  ASSERT_EQ(hits.size(), 4u);
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
  EXPECT_EQ(hits.back().node.id, "s");  // found only through the signature and search text
  EXPECT_EQ(search_fts_ranked(db, "parse*", 1).size(), 1u);
}

TEST_F(IndexTest, EqualScoresComeByFqn) {
  add_nodes(db, {make_node("z", "tally", "z.rs"), make_node("m", "tally", "m.rs"),
                 make_node("a", "tally", "a.rs")});
  auto hits = search_fts_ranked(db, "tally*", 10);
  EXPECT_EQ(hit_ids(hits), (std::vector<std::string>{"a", "m", "z"}));
  EXPECT_EQ(hits[0].score, hits[2].score);
}

TEST_F(FtsTest, PlainSearchOrdersByFileAndFindsNothingForNoWord) {
  std::vector<std::string> found;
  for (const Node& node : search_fts(db, "Parse config?", 0)) found.push_back(node.file_path);
  EXPECT_EQ(found,
            (std::vector<std::string>{"README.md", "src/config.rs", "src/load.rs", "tests/config.rs"}));
  EXPECT_EQ(search_fts(db, "parse", 2).size(), 2u);
  EXPECT_TRUE(search_fts(db, "?!", 0).empty());
  EXPECT_TRUE(search_fts_ranked(db, " * ", 10).empty());
  EXPECT_THROW(search_fts_ranked(db, "AND AND", 10), DbError);
}

TEST_F(FtsTest, FullTextStaysInStepWithReplacementDeletionAndRebuild) {
  Node renamed = make_node("p2", "parse_config", "src/config.rs", 4);  // same fqn, new id: replaces "p"
  renamed.name = "parse_config";
  insert_nodes(db, {renamed});
  expect_fts_intact(db);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes_fts WHERE nodes_fts MATCH 'parse*'"), 4);
  db.connection()->execute("UPDATE nodes SET skeleton_minimal = 'x' WHERE id = 'p2'");
  expect_fts_intact(db);
  db.connection()->execute("DELETE FROM nodes WHERE id = 'd'");
  expect_fts_intact(db);
  rebuild_fts(db);
  expect_fts_intact(db);
  EXPECT_EQ(hit_ids(search_fts_ranked(db, "parse*", 10)).size(), 3u);
}

}  // namespace
}  // namespace zarn::db::testing
