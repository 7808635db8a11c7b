// Indexes written by older versions reach version 7 with their rows kept. Each fixture is a current index
// taken back to what an older version wrote: the columns, full-text table and indexes it lacked.

#include <gtest/gtest.h>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/fts_search.hpp"
#include "db/graph_db/schema.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

// Before version 7: no case-blind name index, no edge uniqueness, no provenance of language-server edges.
constexpr std::string_view kBefore7 =
    "DROP INDEX idx_nodes_name_nocase; DROP INDEX idx_edges_unique;"
    "ALTER TABLE lsp_edges DROP COLUMN resolution;";
// Before version 6: no search_text, and a full-text table without it.
constexpr std::string_view kBefore6 =
    "DROP TRIGGER nodes_ai; DROP TRIGGER nodes_ad; DROP TRIGGER nodes_au; DROP TABLE nodes_fts;"
    "DROP INDEX idx_nodes_search_text_pending; ALTER TABLE nodes DROP COLUMN search_text;"
    "CREATE VIRTUAL TABLE nodes_fts USING fts5(name, fqn, docstring, signature, content='nodes', "
    "content_rowid='rowid', tokenize='unicode61 remove_diacritics 2');"
    "CREATE TRIGGER nodes_ai AFTER INSERT ON nodes BEGIN INSERT INTO nodes_fts(rowid, name, fqn, docstring, "
    "signature) VALUES (new.rowid, new.name, new.fqn, new.docstring, new.signature); END;"
    "CREATE TRIGGER nodes_ad AFTER DELETE ON nodes BEGIN INSERT INTO nodes_fts(nodes_fts, rowid, name, fqn, "
    "docstring, signature) VALUES ('delete', old.rowid, old.name, old.fqn, old.docstring, old.signature); "
    "END;"
    "CREATE TRIGGER nodes_au AFTER UPDATE ON nodes BEGIN INSERT INTO nodes_fts(nodes_fts, rowid, name, fqn, "
    "docstring, signature) VALUES ('delete', old.rowid, old.name, old.fqn, old.docstring, old.signature); "
    "INSERT INTO nodes_fts(rowid, name, fqn, docstring, signature) VALUES (new.rowid, new.name, new.fqn, "
    "new.docstring, new.signature); END;"
    "INSERT INTO nodes_fts(nodes_fts) VALUES('rebuild');";
// Before version 4: no repository alias on file changes and tool calls.
constexpr std::string_view kBefore4 =
    "ALTER TABLE file_changes DROP COLUMN repo_alias; ALTER TABLE tool_call_log DROP COLUMN repo_alias;";
// Version 2: observations without provenance.
constexpr std::string_view kBefore3 =
    "ALTER TABLE observations DROP COLUMN source; ALTER TABLE observations DROP COLUMN confidence;"
    "ALTER TABLE observations DROP COLUMN category; ALTER TABLE observations DROP COLUMN file_change_id;";

void fill(const GraphDb& db) {
  Node node = make_node("n1", "loadConfig", "src/config.rs");
  node.signature = "fn loadConfig(path: &Path) -> Settings";
  add_nodes(db, {node, make_node("n2", "main", "src/main.rs")});
  exec(db,
       "INSERT INTO edges (source_id, target_id, type, call_site_line) VALUES ('n2', 'n1', 'CALLS', 4);"
       "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1);"
       "INSERT INTO observations (session_id, type, content, created_at) VALUES ('s', 'note', 'config "
       "loader', 1);"
       "INSERT INTO file_changes (file_path, change_type, detected_at) VALUES ('src/config.rs', 'modified', "
       "1);"
       "INSERT INTO tool_call_log (session_id, tool_name, created_at) VALUES ('s', 'search', 1);"
       "INSERT INTO lsp_edges (source_fqn, target_fqn, resolved_at) VALUES ('src/main.rs::main', 'x', 1);");
}

// Makes an index as `version` left it; an empty version removes the stamp.
void make_old_index(const fs::path& path, std::string_view version) {
  GraphDb db = GraphDb::open(path);
  fill(db);
  const int v = version.size() == 1 ? version[0] - '0' : 6;
  exec(db, kBefore7);
  if (v < 6) exec(db, kBefore6);
  if (v < 4) exec(db, kBefore4);
  if (v < 3) exec(db, kBefore3);
  exec(db, "DELETE FROM meta");
  if (!version.empty()) set_meta(db, "schema_version", version);
}

void expect_current_with_rows(const GraphDb& db, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(read_schema_version(db.pool()), "7");
  EXPECT_EQ(get_meta(db, "reindex_required"), "parser-3.2.0");
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx\\_%' ESCAPE '\\'"),
      42);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 6);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = 'edge_links'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes"), 2);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 1);
  EXPECT_EQ(
      count(db, "SELECT COUNT(*) FROM observations WHERE content = 'config loader' AND source = 'agent'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM file_changes WHERE repo_alias = 'primary'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tool_call_log WHERE repo_alias = 'primary'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM lsp_edges WHERE resolution = 'unknown'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes WHERE search_text IS NULL"), 0);
  EXPECT_NO_THROW(exec(db, "INSERT INTO nodes_fts(nodes_fts, rank) VALUES('integrity-check', 1)"));
  // Found through the signature's words, which only the new full-text column holds as split words.
  auto hits = search_fts_ranked(db, "search_text : settings*", 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].node.id, "n1");
}

TEST(Migrations, EveryOlderVersionReachesSevenWithItsRows) {
  for (std::string_view version : {"2", "3", "4", "5", "6", "8", "10", "07", ""}) {
    TempDir dir;
    const fs::path path = dir.path() / "index.db";
    make_old_index(path, version);
    LogCapture log;
    GraphDb db = GraphDb::open(path);
    expect_current_with_rows(db, "version '" + std::string(version) + "'");
    EXPECT_TRUE(log.contains("schema v6 -> v7: full reindex scheduled (parser-3.2.0)"));
  }
}

TEST(Migrations, AStampOfTwoOverTheWholeSchemaEndsAtSeven) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    GraphDb db = GraphDb::open(path);
    fill(db);
    set_meta(db, "schema_version", "2");
  }
  GraphDb db = GraphDb::open(path);
  expect_current_with_rows(db, "2 over the whole schema");
}

TEST(Migrations, AnEmptyReindexFlagIsLeftAsItIs) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    GraphDb db = GraphDb::open(path);
    set_meta(db, "schema_version", "6");
    set_meta(db, "reindex_required", "");
  }
  LogCapture log;
  GraphDb db = GraphDb::open(path);
  EXPECT_EQ(read_schema_version(db.pool()), "7");
  EXPECT_EQ(get_meta(db, "reindex_required"), "");
  EXPECT_TRUE(log.contains("reindex flag left as it is (already satisfied)"));
}

TEST(Migrations, DuplicateEdgesCollapseToTheirSmallestId) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    GraphDb db = GraphDb::open(path);
    add_nodes(db, {make_node("a", "alpha", "a.rs"), make_node("b", "beta", "b.rs")});
    exec(db, "DROP INDEX idx_edges_unique");
    Transaction tx(db.pool());
    auto insert =
        tx->prepare("INSERT INTO edges (source_id, target_id, type, call_site_line) VALUES ('a', 'b', ?, ?)");
    insert.bind_all("CALLS", std::nullopt).run();  // id 1 stays; the -1 below is its duplicate
    insert.bind_all("CALLS", -1).run();
    insert.bind_all("REFERENCES", 3).run();  // id 3 stays
    for (int i = 0; i < 44'999; ++i) insert.bind_all("REFERENCES", 3).run();
    tx.commit();
  }
  LogCapture log;
  GraphDb db = GraphDb::open(path);
  EXPECT_TRUE(log.contains("edges: legacy index with duplicate rows detected, collapsing (one-time)"));
  EXPECT_TRUE(log.contains("edges: collapsed 45000 duplicate rows, uniqueness now enforced"));
  EXPECT_EQ(db.connection()
                ->prepare("SELECT group_concat(id) FROM (SELECT id FROM edges ORDER BY id)")
                .scalar_text(),
            "1,3");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_edges_unique'"), 1);
}

// An index whose texts were stored before they were masked is rebuilt once; a new one, or one that a rebuild
// already awaits, is not scheduled again.
TEST(Migrations, AnIndexOfUnmaskedTextsIsRebuiltOnce) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    GraphDb db = GraphDb::open(path);
    EXPECT_EQ(get_meta(db, "reindex_required"), std::nullopt);
    fill(db);
    exec(db, "DELETE FROM meta WHERE key = 'texts_masked'");
  }
  {
    GraphDb db = GraphDb::open(path);
    EXPECT_EQ(get_meta(db, "reindex_required"), "unmasked-texts");
    set_meta(db, "reindex_required", "");
  }
  GraphDb db = GraphDb::open(path);
  EXPECT_EQ(get_meta(db, "reindex_required"), "");
}

// Search texts split by the tokenizer before acronyms were kept are split again once, full-text table
// included.
TEST(Migrations, SearchTextsOfAnOlderTokenizerAreSplitAgain) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    GraphDb db = GraphDb::open(path);
    EXPECT_EQ(get_meta(db, "search_words"), "2");
    add_nodes(db, {make_node("n1", "getHTTPClient", "src/net.ts")});
    exec(db, "UPDATE nodes SET search_text = 'get client'; DELETE FROM meta WHERE key = 'search_words'");
    EXPECT_TRUE(search_fts_ranked(db, "search_text : http", 10).empty());
  }
  GraphDb db = GraphDb::open(path);
  EXPECT_EQ(get_meta(db, "search_words"), "2");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes WHERE search_text = 'get http client'"), 1);
  EXPECT_EQ(search_fts_ranked(db, "search_text : http", 10).size(), 1u);
  EXPECT_NO_THROW(exec(db, "INSERT INTO nodes_fts(nodes_fts, rank) VALUES('integrity-check', 1)"));
}

}  // namespace
}  // namespace zarn::db::testing
