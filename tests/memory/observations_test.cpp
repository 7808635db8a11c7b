// Observations as stored: masked text and term map, their columns, links and the session's count.
#include "memory/observations.hpp"

#include <gtest/gtest.h>

#include <string>

#include "memory/memory_fixture.hpp"
#include "memory/sessions.hpp"
#include "memory/term_maps.hpp"

namespace zarn::memory {
namespace {

using testing::count;
using testing::text_of;

const std::string kToken = "ghp_" + std::string("A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8");

class ObservationsTest : public testing::MemoryTest {
protected:
  void SetUp() override { upsert_session(db, "s1", 10); }
};

TEST_F(ObservationsTest, StoresTheRowWithItsTermMap) {
  const int64_t id = insert_observation(db, NewObservation{.session_id = "s1",
                                                           .type = "auto",
                                                           .content = "retry the parser retry",
                                                           .file_paths = {"src/a.py", "b \"q\".py"},
                                                           .created_at = 42,
                                                           .source = "auto_diff",
                                                           .confidence = 0.75,
                                                           .category = "refactor",
                                                           .file_change_id = 7});
  EXPECT_EQ(text_of(db,
                    "SELECT session_id || '|' || type || '|' || content || '|' || file_paths || '|' || "
                    "stale || '|' || created_at || '|' || source || '|' || confidence || '|' || category "
                    "|| '|' || file_change_id FROM observations"),
            R"(s1|auto|retry the parser retry|["src/a.py","b \"q\".py"]|0|42|auto_diff|0.75|refactor|7)");
  EXPECT_EQ(text_of(db, "SELECT embedding FROM observations"), text_embedding("retry the parser retry"));
  EXPECT_EQ(count(db, "SELECT rowid FROM observations_fts WHERE observations_fts MATCH 'parsers'"), id);
}

TEST_F(ObservationsTest, DefaultsAreAnAgentsNoteWithNoFilesOrCategory) {
  insert_observation(db, NewObservation{.session_id = "s1", .type = "insight", .content = "x"});
  EXPECT_EQ(text_of(db,
                    "SELECT file_paths || source || confidence || (category IS NULL) || "
                    "(file_change_id IS NULL) FROM observations"),
            "[]agent1.011");
}

TEST_F(ObservationsTest, MasksSecretsInTextAndTermMap) {
  insert_observation(db, NewObservation{.session_id = "s1", .type = "insight", .content = "use " + kToken});
  const std::string content = text_of(db, "SELECT content FROM observations");
  EXPECT_EQ(content.find(kToken), std::string::npos) << content;
  EXPECT_EQ(content.rfind("use ", 0), 0u);
  const std::string embedding = text_of(db, "SELECT embedding FROM observations");
  EXPECT_EQ(embedding, text_embedding(content));
  EXPECT_NE(embedding, text_embedding("use " + kToken));
}

TEST_F(ObservationsTest, BelongsToAnExistingSession) {
  EXPECT_THROW(
      insert_observation(db, NewObservation{.session_id = "nobody", .type = "insight", .content = "x"}),
      Error);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations"), 0);
}

TEST_F(ObservationsTest, LinksOnceAndCountsPerSession) {
  const int64_t id =
      insert_observation(db, NewObservation{.session_id = "s1", .type = "insight", .content = "x"});
  link_observation(db, id, "n1", "primary");
  link_observation(db, id, "n1", "primary");
  link_observation(db, id, "n1", "other");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observation_node_links"), 2);
  EXPECT_THROW(link_observation(db, id + 1, "n1", "primary"), Error);  // no such observation

  count_observation(db, "s1");
  count_observation(db, "s1");
  count_observation(db, "nobody");
  EXPECT_EQ(count(db, "SELECT observation_count FROM sessions"), 2);
}

}  // namespace
}  // namespace zarn::memory
