#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

TEST(SqlExtractor, EveryCreateStatementByWhatItCreates) {
  constexpr std::string_view kSql = R"(CREATE TABLE users (id INT PRIMARY KEY, name TEXT);
CREATE VIEW v AS SELECT * FROM users;
CREATE MATERIALIZED VIEW mv AS SELECT * FROM users;
CREATE INDEX idx_name ON users (name);
CREATE UNIQUE INDEX IF NOT EXISTS "idx_q" ON app.users (name);
CREATE INDEX ON users (id);
CREATE TYPE mood AS ENUM ('a');
CREATE SEQUENCE s;
CREATE SCHEMA app;
CREATE DATABASE db;
CREATE FUNCTION f(a INT) RETURNS INT AS $$ SELECT 1; $$ LANGUAGE sql;
CREATE TRIGGER tr AFTER INSERT ON users FOR EACH ROW EXECUTE FUNCTION f();
CREATE ROLE bob;
CREATE EXTENSION hstore;
SELECT * FROM users;
)";
  const ParseResult result = parse_source(kSql, "db/schema.sql", "");
  EXPECT_EQ(rows(result), (List{
                              "table|db/schema.sql::users",
                              "view|db/schema.sql::v",
                              "view|db/schema.sql::mv",
                              "index|db/schema.sql::idx_name",  // the index, not its table
                              "index|db/schema.sql::idx_q",
                              "index|db/schema.sql::users#L6",  // no name of its own: named by its table
                              "type|db/schema.sql::mood",
                              "type|db/schema.sql::s",
                              "module|db/schema.sql::app",
                              "module|db/schema.sql::db",
                              "function|db/schema.sql::f",
                              "trigger|db/schema.sql::tr",
                              "definition|db/schema.sql::bob",
                              "definition|db/schema.sql::hstore",
                          }));
  EXPECT_TRUE(result.relations.empty());
  EXPECT_TRUE(result.imports.empty());
  const db::Node& function = named(result, "f");
  EXPECT_EQ(function.signature, "CREATE FUNCTION f(a INT) RETURNS INT AS $$ SELECT 1; $$ LANGUAGE sql");
  EXPECT_EQ(function.language, "sql");
  EXPECT_EQ(function.start_line, 11u);
  EXPECT_TRUE(function.is_exported);
}

TEST(SqlExtractor, QuotedNamesLoseOnlyTheirOuterQuotes) {
  constexpr std::string_view kSql = R"(CREATE PROCEDURE p(a INT) LANGUAGE sql AS $$ SELECT 1; $$;
CREATE TABLE [t] (id INT);
CREATE TABLE [dbo].[t] (id INT);
CREATE TABLE `q` (id INT);
CREATE TABLE "s"."x" (id INT);
)";
  const ParseResult result = parse_source(kSql, "t.sql", "");
  EXPECT_EQ(rows(result), (List{
                              "table|t.sql::t",
                              "table|t.sql::dbo].[t",
                              "table|t.sql::q",
                              "table|t.sql::s\".\"x",
                          }));
}

TEST(SqlExtractor, NamesOutOfBoundsGiveNoNode) {
  const std::string at_limit(200, 'a');
  const std::string sql = "CREATE TABLE " + at_limit + " (id INT);\nCREATE TABLE " + at_limit +
                          "b (id INT);\nCREATE TABLE \"\" (id INT);\n";
  const ParseResult result = parse_source(sql, "t.sql", "");
  EXPECT_EQ(rows(result), (List{"table|t.sql::" + at_limit}));
}

// The scanner keeps an open dollar-quote's tag across the parser's saved states; under LeakSanitizer this
// fails when restoring a state loses the tag it replaces.
TEST(SqlExtractor, DollarQuotedBodiesKeepNoTagBehind) {
  const ParseResult result = parse_source(
      "CREATE FUNCTION f() RETURNS INT AS $body$\nSELECT 1;\nSELECT 2;\n$body$ LANGUAGE sql;\n"
      "CREATE FUNCTION g() RETURNS INT AS $$ SELECT 3; $$ LANGUAGE sql;\n",
      "fn.sql", "");
  EXPECT_EQ(rows(result), (List{"function|fn.sql::f", "function|fn.sql::g"}));
}

}  // namespace
}  // namespace zarn::parser
