// Memory search: the four signals worked by hand, filters that hold before the candidate cut, and questions
// without words.
#include "memory/search.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "memory/fixture.hpp"
#include "memory/term_maps.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kWeek = 168 * 3600;

class SearchTest : public testing::MemoryRowsTest {
protected:
  // The full-text rank of one observation for a match text.
  double rank_of(int64_t id, std::string_view match) const {
    auto lease = db.connection();
    auto statement =
        lease->prepare("SELECT rank FROM observations_fts WHERE observations_fts MATCH ? AND rowid = ?");
    statement.bind_all(match, id);
    EXPECT_TRUE(statement.step());
    return statement.real(0);
  }
};

TEST_F(SearchTest, TheBestKeywordMatchScoresHighest) {
  const int64_t strong = observe({.content = "parser cache parser cache", .created_at = kNow});
  const int64_t weak = observe({.content = "parser cache flush of the old lexer tables", .created_at = kNow});
  observe({.content = "nothing in common", .created_at = kNow});
  const double strong_rank = rank_of(strong, "parser* cache*");
  const double weak_rank = rank_of(weak, "parser* cache*");
  ASSERT_LT(strong_rank, weak_rank);  // bm25: lower is better

  const auto hits = search_observations(db, "parser cache", {}, {}, 10, kNow);
  ASSERT_EQ(hits.size(), 2u);
  // No stored term map: similarity 0; created now: recency 1.
  EXPECT_EQ(hits[0].id, strong);
  EXPECT_FLOAT_EQ(hits[0].score, 0.2f + 0.35f);
  EXPECT_EQ(hits[0].why, "keyword match (1.00), recent");
  const auto weak_keyword = static_cast<float>(weak_rank / strong_rank);
  EXPECT_EQ(hits[1].id, weak);
  EXPECT_FLOAT_EQ(hits[1].score, 0.2f + 0.35f * weak_keyword);
  EXPECT_LT(weak_keyword, 1.0f);
}

// The match text names each word once, so that a long task costs no more than its distinct words; the
// keyword signal still counts every repeat, as FTS5 ranks the question as written.
TEST_F(SearchTest, ARepeatedWordCountsAsOftenAsItIsWritten) {
  const int64_t parsers = observe({.content = "parser parser parser cache", .created_at = kNow});
  const int64_t caches = observe({.content = "parser cache cache cache", .created_at = kNow});
  const std::string_view as_written = "parser* AND parser* AND parser* AND cache*";
  const double best = rank_of(parsers, as_written);
  const double other = rank_of(caches, as_written);
  ASSERT_LT(best, other);
  ASSERT_NE(other / best, rank_of(caches, "parser* AND cache*") / rank_of(parsers, "parser* AND cache*"));

  const auto hits = search_observations(db, "parser parser parser cache", {}, {}, 10, kNow);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].id, parsers);
  EXPECT_EQ(hits[1].id, caches);
  EXPECT_FLOAT_EQ(hits[1].score, 0.2f + 0.35f * static_cast<float>(other / best));
}

TEST_F(SearchTest, SimilarityRecencyAndCodeContextAddUp) {
  const std::string content = "retry the upload when the socket closes";
  const int64_t id =
      observe({.content = content, .created_at = kNow - kWeek, .embedding = text_embedding(content)});
  link(id, "n1");
  link(id, "n2");

  const auto hits = search_observations(db, content, {"n1", "elsewhere"}, {}, 10, kNow);
  ASSERT_EQ(hits.size(), 1u);
  const auto recency = static_cast<float>(std::exp(-1.0));
  EXPECT_NEAR(hits[0].score, 0.15f * 0.5f + 0.2f * recency + 0.25f + 0.35f, 1e-5);
  EXPECT_EQ(hits[0].why, "keyword match (1.00), semantic similarity (1.00), same code context (0.50)");
}

TEST_F(SearchTest, FiltersHoldBeforeTheCandidateCut) {
  // Sixty better matches crowd the one wanted out of the 50 candidates unless the SQL filters them.
  for (int i = 0; i < 60; ++i) {
    observe({.session = "other", .content = "flaky flaky flaky test", .created_at = kNow});
    observe({.content = "flaky flaky flaky test", .created_at = kNow, .stale = true});
  }
  const int64_t wanted =
      observe({.session = "mine", .content = "flaky test in a long note of many words", .created_at = kNow});
  observe({.session = "mine", .type = "tool_call", .content = "flaky flaky", .created_at = kNow});

  const auto in_session = search_observations(db, "flaky", {}, {.session_filter = "mine"}, 1, kNow);
  ASSERT_EQ(in_session.size(), 1u);
  EXPECT_EQ(in_session[0].id, wanted);
  EXPECT_EQ(in_session[0].why, "keyword match (1.00), recent");

  const auto fresh =
      search_observations(db, "flaky", {}, {.session_filter = "mine", .include_stale = false}, 5, kNow);
  ASSERT_EQ(fresh.size(), 1u);  // never the tool call
  EXPECT_TRUE(search_observations(db, "flaky", {}, {.session_filter = "Mine"}, 5, kNow).empty());

  const auto not_stale = search_observations(db, "flaky", {}, {.include_stale = false}, 200, kNow);
  EXPECT_EQ(not_stale.size(), 61u);
  for (const MemoryHit& hit : not_stale) EXPECT_FALSE(hit.stale);
}

TEST_F(SearchTest, AQuestionWithoutWordsFindsNothing) {
  observe({.content = "a note", .created_at = kNow});
  for (std::string_view query : {" ", "  \t", "?!", "-- ()", "\"*\""}) {
    EXPECT_TRUE(search_observations(db, query, {}, {}, 10, kNow).empty()) << query;
  }
}

TEST_F(SearchTest, AnEmptyQuestionGivesTheNewestByRecency) {
  const int64_t old = observe({.content = "old", .created_at = kNow - 2 * kWeek});
  const int64_t stale = observe({.content = "stale", .created_at = kNow, .stale = true});
  const int64_t fresh = observe({.content = "fresh", .created_at = kNow - 3600});
  observe({.type = "tool_call", .content = "call", .created_at = kNow});
  observe({.content = "too old for the range", .created_at = kNow - 30 * 86'400});

  const auto hits = search_observations(db, "", {}, {.time_range_days = 30}, 10, kNow);
  ASSERT_EQ(hits.size(), 3u);  // the cutoff is strict
  EXPECT_EQ(hits[0].id, fresh);
  EXPECT_FLOAT_EQ(hits[0].score, 0.2f * static_cast<float>(std::exp(-1.0 / 168)));
  EXPECT_EQ(hits[0].why, "recent");
  EXPECT_EQ(hits[1].id, old);
  EXPECT_EQ(hits[1].why, "general relevance");
  EXPECT_EQ(hits[2].id, stale);
  EXPECT_FLOAT_EQ(hits[2].score, 0.2f - 0.3f);
  EXPECT_EQ(hits[2].why, "recent, stale (code changed)");

  EXPECT_EQ(search_observations(db, "", {}, {}, 10, kNow).size(), 4u);  // no range: any age
  EXPECT_EQ(search_observations(db, "", {}, {}, 2, kNow).size(), 2u);
}

}  // namespace
}  // namespace zarn::memory
