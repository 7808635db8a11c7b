#include "db/graph_db/schema.hpp"

#include "base/text.hpp"
#include "db/graph_db/schema_internal.hpp"

namespace zarn::db {
namespace {

bool opens_block(std::string_view upper) {
  return upper == "BEGIN" || (upper.size() >= 6 && upper.ends_with(" BEGIN"));
}

bool closes_block(std::string_view upper) {
  return upper == "END;" || (upper.size() >= 5 && upper.ends_with(" END;"));
}

// One statement, each on a connection of its own turn: the statements of the script are not a transaction.
void run_alone(Pool& pool, std::string_view sql) {
  pool.acquire()->execute(sql);
}

}  // namespace

std::vector<std::string> split_sql_statements(std::string_view script) {
  std::vector<std::string> statements;
  std::string buffer;
  int depth = 0;
  auto finish = [&] {
    std::string_view statement = text::trim(buffer);
    if (!statement.empty()) statements.emplace_back(statement);
    buffer.clear();
    depth = 0;
  };
  for (std::string_view line : text::split(script, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view trimmed = text::trim(line);
    std::string upper(trimmed);
    for (char& c : upper) c = text::ascii_upper(c);
    if (opens_block(upper)) ++depth;
    buffer.append(line).push_back('\n');
    bool complete = false;
    if (depth == 0) {
      complete = trimmed.ends_with(';');
    } else if (closes_block(upper)) {
      if (depth == 1)
        complete = true;
      else
        --depth;
    }
    if (complete) finish();
  }
  finish();
  return statements;
}

bool has_column(Pool& pool, std::string_view table, std::string_view column) {
  auto lease = pool.acquire();
  auto count =
      lease->prepare("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?").bind_all(table, column);
  return count.scalar_integer().value_or(0) > 0;
}

bool run_schema_script(Pool& pool) {
  bool fresh = true;
  try {
    auto lease = pool.acquire();
    fresh = lease->prepare("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='nodes'")
                .scalar_integer()
                .value_or(0) == 0;
  } catch (const Error&) {
  }
  // The script indexes nodes.search_text, which files from before version 6 lack until their migration
  // adds it; add it first, so that such a file gets through the script to its migration.
  if (!fresh && !has_column(pool, "nodes", "search_text")) {
    run_alone(pool, "ALTER TABLE nodes ADD COLUMN search_text TEXT");
  }
  // A scratch file keeps the journal and sync settings its connections were opened with.
  const bool scratch = pool.options().connection.scratch;
  for (const std::string& statement : split_sql_statements(kSchemaSql)) {
    if (scratch &&
        (statement.starts_with("PRAGMA journal_mode") || statement.starts_with("PRAGMA synchronous")))
      continue;
    run_alone(pool, statement);
  }
  // The line of a file's first syntax error, which older files lack; none reads as a clean parse.
  if (!fresh && !has_column(pool, "file_cache", "parse_error_line")) {
    run_alone(pool, "ALTER TABLE file_cache ADD COLUMN parse_error_line INTEGER");
  }
  if (fresh) {
    try {
      run_alone(pool, "PRAGMA wal_checkpoint(FULL)");
    } catch (const Error&) {
    }
  }
  return fresh;
}

std::vector<std::string> nodes_fts_statements() {
  std::vector<std::string> found;
  for (std::string& statement : split_sql_statements(kSchemaSql)) {
    if (statement.starts_with("CREATE VIRTUAL TABLE IF NOT EXISTS nodes_fts") ||
        statement.starts_with("CREATE TRIGGER IF NOT EXISTS nodes_a")) {
      found.push_back(std::move(statement));
    }
  }
  return found;
}

// The file pool's table (db/graph_db/file_words.hpp): the words of each whole file and of its path, its
// rowid that of the file's file_cache row. The script gives it no comment, which would start its statement.
std::vector<std::string> files_fts_statements() {
  std::vector<std::string> found;
  for (std::string& statement : split_sql_statements(kSchemaSql)) {
    if (statement.starts_with("CREATE VIRTUAL TABLE IF NOT EXISTS files_fts"))
      found.push_back(std::move(statement));
  }
  return found;
}

std::vector<std::string> index_statements(std::span<const std::string_view> names) {
  std::vector<std::string> found;
  for (std::string& statement : split_sql_statements(kSchemaSql)) {
    for (std::string_view name : names) {
      const std::string prefix = "CREATE INDEX IF NOT EXISTS " + std::string(name) + " ON ";
      if (statement.starts_with(prefix)) found.push_back(std::move(statement));
    }
  }
  return found;
}

}  // namespace zarn::db
