// Term statistics stored from the index's nodes, and the derived passes that rebuild them.
#include "indexer/term_statistics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/fixture.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/derived_passes.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::incremental {
namespace {

using db::testing::count;
using db::testing::exec;
using db::testing::make_node;

class TermStatisticsTest : public db::testing::IndexTest {
protected:
  std::string vector_of(std::string_view id) {
    return db.connection()
        ->prepare("SELECT vector_json FROM node_embeddings WHERE node_id = ?")
        .bind_all(id)
        .scalar_text()
        .value_or("<none>");
  }
};

TEST_F(TermStatisticsTest, StoresVectorsFrequenciesAndTheDocumentCount) {
  // The file name "x" has no word of two characters, so each document is its name's words.
  db::testing::add_nodes(db, {make_node("n1", "alpha", "x"), make_node("n2", "betaGamma", "x")});
  EXPECT_EQ(rebuild_term_statistics(db), 2u);

  EXPECT_EQ(vector_of("n1"), R"({"alpha":1})");
  // 1/√2 as the float arithmetic gives it, one unit above the nearest float (0.70710677).
  EXPECT_EQ(vector_of("n2"), R"({"beta":0.7071068,"gamma":0.7071068})");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tfidf_df WHERE df = 1"), 3);
  EXPECT_EQ(db::get_meta(db, "tfidf_doc_count"), "2");
  EXPECT_EQ(count(db, "SELECT COUNT(DISTINCT updated_at) FROM node_embeddings"), 1);
}

TEST_F(TermStatisticsTest, AVectorKeepsItsFiftyHeaviestTerms) {
  db::Node node = make_node("n1", "n", "x");
  std::string words;
  for (int i = 0; i < 60; ++i) words += "term" + std::to_string(100 + i) + " ";
  node.signature = words;
  db::testing::add_nodes(db, {node});
  rebuild_term_statistics(db);

  // Sixty equal weights: the first fifty terms in byte order stay.
  const std::string stored = vector_of("n1");
  EXPECT_EQ(std::count(stored.begin(), stored.end(), ':'), 50);
  EXPECT_NE(stored.find("\"term149\""), std::string::npos);
  EXPECT_EQ(stored.find("\"term150\""), std::string::npos);
}

TEST_F(TermStatisticsTest, AnEmptyIndexKeepsTheOldStatistics) {
  exec(db, "INSERT INTO tfidf_df (term, df) VALUES ('old', 7)");
  db::set_meta(db, "tfidf_doc_count", "9");
  EXPECT_EQ(rebuild_term_statistics(db), 0u);
  EXPECT_EQ(count(db, "SELECT df FROM tfidf_df WHERE term = 'old'"), 7);
  EXPECT_EQ(db::get_meta(db, "tfidf_doc_count"), "9");
}

TEST_F(TermStatisticsTest, AFailedCorpusWriteKeepsTheOldFiguresAndStillStoresVectors) {
  exec(db, "INSERT INTO tfidf_df (term, df) VALUES ('old', 7)");
  exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON tfidf_df BEGIN SELECT RAISE(ABORT, 'refused'); END");
  db::testing::add_nodes(db, {make_node("n1", "alpha", "x")});

  testing::LogCapture logs;
  EXPECT_EQ(rebuild_term_statistics(db), 1u);
  EXPECT_EQ(logs.messages(log::Level::warn),
            std::vector<std::string>{"Failed to persist TF-IDF corpus stats: refused"});
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tfidf_df WHERE term = 'old'"), 1);
  EXPECT_EQ(vector_of("n1"), R"({"alpha":1})");
}

// The passes' own lines, without those the passes write on their own targets.
std::vector<std::string> refresh_lines(const testing::LogCapture& logs, log::Level level) {
  std::vector<std::string> lines;
  for (const auto& r : logs.records()) {
    if (r.level == level && r.target == "zarn_core_lib::indexer::incremental") lines.push_back(r.message);
  }
  return lines;
}

TEST_F(TermStatisticsTest, DerivedPassesRunInOrderWhateverFails) {
  testing::LogCapture logs;
  run_derived_passes(db, dir.path());
  EXPECT_EQ(refresh_lines(logs, log::Level::debug),
            (std::vector<std::string>{"Refreshed 0 CALLS edges", "Refreshed 0 TF-IDF embeddings"}));
  EXPECT_TRUE(refresh_lines(logs, log::Level::warn).empty());

  // A stop asked for before they start leaves them all for the next refresh.
  std::stop_source stopped;
  stopped.request_stop();
  logs.clear();
  run_derived_passes(db, dir.path(), stopped.get_token());
  EXPECT_TRUE(logs.records().empty());

  db.close();
  run_derived_passes(db, dir.path());
  const std::vector<std::string> warnings = refresh_lines(logs, log::Level::warn);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_TRUE(warnings[0].starts_with("CallResolver failed during refresh: ")) << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("Callback-registration pass failed during refresh: ")) << warnings[1];
  EXPECT_TRUE(warnings[2].starts_with("Razor markup binding pass failed during refresh: ")) << warnings[2];
  EXPECT_TRUE(warnings[3].starts_with("TF-IDF embedding refresh failed: ")) << warnings[3];
}

}  // namespace
}  // namespace zarn::indexer::incremental
