// Session compression: merges that keep every text, what never merges, the all-or-nothing consolidation
// and the summary.
#include "memory/compression.hpp"

#include <gtest/gtest.h>

#include "memory/fixture.hpp"
#include "memory/term_maps.hpp"

namespace zarn::memory {
namespace {

std::string terms_of(std::string_view text) {
  return text_embedding(text);
}

class CompressionTest : public testing::MemoryRowsTest {
protected:
  // A correlator observation of session s1 with the term map of its content.
  int64_t auto_obs(std::string content, int64_t at, std::optional<std::string> category = "refactor",
                   double confidence = 0.5) const {
    return observe({.type = "auto",
                    .content = content,
                    .created_at = at,
                    .embedding = terms_of(content),
                    .source = "auto_diff",
                    .category = std::move(category),
                    .confidence = confidence});
  }
  std::vector<std::string> contents() const {
    auto lease = db.connection();
    auto statement = lease->prepare("SELECT content FROM observations ORDER BY id");
    std::vector<std::string> out;
    while (statement.step()) out.push_back(statement.text(0));
    return out;
  }
};

TEST_F(CompressionTest, ChainedMergesKeepEveryText) {
  const int64_t a = auto_obs("parse renamed to parse_file", 1, "refactor", 0.9);
  const int64_t b = auto_obs("parse renamed to parse_file", 2);
  const int64_t c = auto_obs("parse renamed to parse_file", 3, "refactor", 0.6);
  link(a, "src/p.rs::parse");
  link(b, "src/p.rs::parse");  // c gains it once
  link(b, "src/p.rs::lex");

  EXPECT_EQ(consolidate_auto_observations(db, "s1"), 2);
  const std::string merged =
      "parse renamed to parse_file | Also: parse renamed to parse_file | Also: parse renamed to parse_file";
  EXPECT_EQ(contents(), std::vector<std::string>{merged});
  const std::string id = std::to_string(c);
  EXPECT_EQ(text("SELECT CAST(confidence AS TEXT) FROM observations WHERE id = " + id), "0.9");
  EXPECT_EQ(text("SELECT embedding FROM observations WHERE id = " + id), terms_of(merged));
  EXPECT_EQ(count("SELECT COUNT(*) FROM observation_node_links WHERE observation_id = " + id), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM observation_node_links"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations_fts WHERE observations_fts MATCH 'parse'"), 1);
}

TEST_F(CompressionTest, OnlyCorrelatorObservationsOfOneCategoryMerge) {
  auto_obs("cache flushed on write", 1, "performance");
  auto_obs("cache flushed on write", 2, "refactor");
  auto_obs("cache flushed on write", 3, std::nullopt);
  auto_obs("lexer rewritten entirely", 4, "performance");
  for (std::string_view type : {"insight", "user_insight", "error", "tool_call"}) {
    observe({.type = std::string(type),
             .content = "cache flushed on write",
             .created_at = 5,
             .embedding = terms_of("cache flushed on write"),
             .category = "performance"});
  }
  observe({.type = "auto",
           .content = "cache flushed on write",
           .created_at = 6,
           .embedding = terms_of("x"),
           .source = "auto_pattern",
           .category = "performance"});
  observe({.type = "auto",
           .content = "cache flushed on write",
           .created_at = 7,
           .source = "auto_diff",
           .category = "performance"});  // no term map
  const auto before = contents();
  EXPECT_EQ(consolidate_auto_observations(db, "s1"), 0);
  EXPECT_EQ(contents(), before);
}

TEST_F(CompressionTest, AFailedMergeRollsBackTheWholeConsolidation) {
  const int64_t a = auto_obs("token check moved", 1);
  auto_obs("token check moved", 2);
  exec("CREATE TRIGGER refuse AFTER DELETE ON observations WHEN old.id = " + std::to_string(a) +
       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto before = contents();
  EXPECT_EQ(consolidate_auto_observations(db, "s1"), 0);
  EXPECT_EQ(contents(), before);
}

TEST_F(CompressionTest, TheSummaryCountsTypesFilesAndWords) {
  session("s1");
  observe({.type = "auto",
           .content = "cache cache miss",
           .created_at = 1,
           .file_paths = R"(["src/a.rs", "src/util/io.ts::read", 7])"});
  observe({.type = "tool_call", .content = "cache", .created_at = 2, .file_paths = R"(["lib/a.rs"])"});
  observe({.type = "tool_call", .content = "miss", .created_at = 3, .file_paths = "not json"});
  observe({.type = "insight", .content = "hot path", .created_at = 4});

  const std::string summary = compress_session(db, "s1");
  EXPECT_EQ(summary,
            "Session: 4 observations (auto:1, insight:1, tool_call:2) | Files: a.rs, read | "
            "Key terms: cache, miss, hot, path");
  EXPECT_EQ(text("SELECT status || ' ' || summary FROM sessions WHERE id = 's1'"), "compressed " + summary);
  EXPECT_EQ(text("SELECT summary_embedding FROM sessions"), terms_of(summary));
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations WHERE type = 'tool_call'"), 0);
}

TEST_F(CompressionTest, SummariesOfFewOrManyFiles) {
  std::string files;
  for (int i = 0; i < 12; ++i) files += (i ? ",\"f" : "[\"f") + std::to_string(i) + ".rs\"";
  observe({.type = "auto", .content = "x1", .created_at = 1, .file_paths = files + "]"});
  EXPECT_EQ(
      compress_session(db, "s1"),
      "Session: 1 observations (auto:1) | Files: f0.rs, f1.rs, f2.rs, f3.rs, f4.rs, f5.rs, f6.rs, f7.rs, "
      "f8.rs, f9.rs | Key terms: x1");

  session("empty");
  EXPECT_EQ(compress_session(db, "empty"), "");
  EXPECT_EQ(text("SELECT status || ' ' || COALESCE(summary, 'none') FROM sessions WHERE id = 'empty'"),
            "compressed none");

  observe({.session = "calls", .type = "tool_call", .content = "get_skeleton", .created_at = 1});
  EXPECT_EQ(compress_session(db, "calls"),
            "Session: 1 observations (tool_call:1) | Files:  | Key terms: get, skeleton");
  EXPECT_EQ(count("SELECT COUNT(*) FROM observations WHERE session_id = 'calls'"), 0);
  EXPECT_EQ(text("SELECT status FROM sessions WHERE id = 'calls'"), "compressed");
}

}  // namespace
}  // namespace zarn::memory
