#include "db/graph_db/schema.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

using Statements = std::vector<std::string>;

TEST(SplitSqlStatements, CutsAtLineEndsOutsideTriggers) {
  struct Case {
    std::string script;
    Statements expected;
  };
  const Case cases[] = {
      {"CREATE TABLE a (x);\nCREATE TABLE b (y);\n", {"CREATE TABLE a (x);", "CREATE TABLE b (y);"}},
      {"SELECT 1; SELECT 2;\n", {"SELECT 1; SELECT 2;"}},
      {"CREATE TABLE a (x);\r\n\r\n  \t\nCREATE TABLE b (y);\r\n",
       {"CREATE TABLE a (x);", "CREATE TABLE b (y);"}},
      {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  INSERT INTO b VALUES (1);\nEND;\nSELECT 1;",
       {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  INSERT INTO b VALUES (1);\nEND;", "SELECT 1;"}},
      {"create trigger t after insert on a begin\n  insert into b values (1);\nend;\n",
       {"create trigger t after insert on a begin\n  insert into b values (1);\nend;"}},
      {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\nCASE x BEGIN\nSELECT 1;\nEND;\nSELECT 2;\nEND;\nSELECT 3;",
       {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\nCASE x BEGIN\nSELECT 1;\nEND;\nSELECT 2;\nEND;",
        "SELECT 3;"}},
      {"-- one\n-- two\n", {"-- one\n-- two"}},
      {"-- note;\nSELECT 1;\n", {"-- note;", "SELECT 1;"}},
      {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\nSELECT 1;\n",
       {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\nSELECT 1;"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_sql_statements(c.script), c.expected) << c.script;
}

TEST_F(IndexTest, NewIndexHasTheWholeSchema) {
  EXPECT_EQ(db.connection()->prepare("PRAGMA journal_mode").scalar_text(), "wal");
  EXPECT_EQ(read_schema_version(db.pool()), "7");
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx\\_%' ESCAPE '\\'"),
      42);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 6);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = 'edge_links'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_edges_unique'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('lsp_edges') WHERE name = 'resolution'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM meta WHERE key = 'reindex_required'"), 0);
  EXPECT_EQ(count(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(db, "PRAGMA recursive_triggers"), 1);
}

TEST_F(IndexTest, ReopeningChangesNothingAndRestoresMissingIndexes) {
  exec(db, "DROP INDEX idx_nodes_type; DROP INDEX idx_tsl_tool");
  auto schema = [](const GraphDb& handle) {
    std::vector<std::string> rows;
    auto lease = handle.connection();
    auto statement =
        lease->prepare("SELECT name || ':' || COALESCE(sql, '') FROM sqlite_master ORDER BY name");
    while (statement.step()) rows.push_back(statement.text(0));
    return rows;
  };
  db.close();
  GraphDb again = GraphDb::open(path);
  const auto first = schema(again);
  EXPECT_EQ(
      count(again, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_nodes_type', 'idx_tsl_tool')"), 2);
  again.close();
  GraphDb third = GraphDb::open(path);
  EXPECT_EQ(schema(third), first);
  EXPECT_EQ(read_schema_version(third.pool()), "7");
}

TEST_F(IndexTest, DeletingAFileCascadesToNodesEdgesAndEmbeddings) {
  add_nodes(db, {make_node("a", "alpha", "a.rs"), make_node("b", "beta", "b.rs")});
  exec(db,
       "INSERT INTO edges (source_id, target_id, type) VALUES ('a', 'b', 'CALLS'), ('b', 'a', 'CALLS');"
       "INSERT INTO node_embeddings VALUES ('a', '{}', 1)");
  exec(db, "DELETE FROM file_cache WHERE file_path = 'a.rs'");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM node_embeddings"), 0);
}

TEST_F(IndexTest, DeletingASessionCascadesToItsMemory) {
  exec(db,
       "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1);"
       "INSERT INTO observations (session_id, type, content, created_at) VALUES ('s', 'note', 'parser "
       "notes', 1);"
       "INSERT INTO observation_node_links (observation_id, node_id) VALUES (1, 'n');"
       "INSERT INTO vref_cache (hash, session_id, encoded_ir, ir_json, created_at) VALUES ('h', 's', '', '', "
       "1);");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations_fts WHERE observations_fts MATCH 'parser'"), 1);
  exec(db, "DELETE FROM sessions");
  for (auto table : {"observations", "observation_node_links", "vref_cache"}) {
    EXPECT_EQ(count(db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations_fts WHERE observations_fts MATCH 'parser'"), 0);
}

}  // namespace
}  // namespace zarn::db::testing
