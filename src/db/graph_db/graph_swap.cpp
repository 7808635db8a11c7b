#include "db/graph_db/graph_swap.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "base/error.hpp"
#include "base/text.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/schema_internal.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::db {
namespace {

// The graph and what is derived from it, children before parents. Every other table is memory.
constexpr std::array<std::string_view, 9> kGraphTables = {
    "edges",      "folder_imports",  "node_embeddings", "stale_refs", "nodes",
    "file_cache", "co_change_edges", "file_lineage",    "tfidf_df"};
// The full-text index's own tables, copied as they are: both databases define it with the same script.
constexpr std::array<std::string_view, 9> kFtsTables = {
    "nodes_fts_data", "nodes_fts_idx",     "nodes_fts_docsize", "nodes_fts_config", "files_fts_data",
    "files_fts_idx",  "files_fts_docsize", "files_fts_config",  "files_fts_content"};
constexpr std::array<std::string_view, 2> kGraphStamps = {"indexed_at_commit", "indexed_at_ts"};
// Parents before children, so that a carried row finds what it points at.
constexpr std::array<std::string_view, 11> kMemoryTables = {
    "sessions",          "observations", "observation_node_links", "tool_call_log",
    "file_changes",      "ast_diffs",    "project_rules",          "vref_cache",
    "token_savings_log", "activity_log", "capsule_feedback"};

// A connection of its own, so that nothing attached to it ever reaches the pool, and without foreign keys:
// whole tables are replaced at once, and a cascade would only repeat the deletes.
class AttachedConnection {
public:
  AttachedConnection(const GraphDb& db, const fs::path& other) : connection_(db.pool().options().connection) {
    connection_.execute("PRAGMA foreign_keys = OFF");
    connection_.prepare_once("ATTACH DATABASE ? AS other").bind_all(other.string()).run();
  }
  ~AttachedConnection() {
    try {
      connection_.execute("DETACH DATABASE other");
    } catch (const Error&) {
    }
  }
  AttachedConnection(const AttachedConnection&) = delete;
  AttachedConnection& operator=(const AttachedConnection&) = delete;

  Connection& operator*() { return connection_; }
  Connection* operator->() { return &connection_; }

private:
  Connection connection_;
};

std::vector<std::string> column_names(Connection& connection, std::string_view schema,
                                      std::string_view table) {
  std::vector<std::string> names;
  Statement rows = connection.prepare_once(fmt::format("PRAGMA {}.table_info({})", schema, table));
  while (rows.step()) names.push_back("\"" + rows.text(1) + "\"");
  return names;
}

// The columns the two copies of `table` share, as a list for SQL; the table's rowid first when `rowid`.
std::string shared_columns(Connection& connection, std::string_view table, bool rowid) {
  const std::vector<std::string> theirs = column_names(connection, "other", table);
  std::vector<std::string> shared;
  if (rowid) shared.emplace_back("rowid");
  for (std::string& name : column_names(connection, "main", table)) {
    if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) shared.push_back(std::move(name));
  }
  if (shared.empty()) throw Error::format("{} has no columns in common with the new index", table);
  return text::join(shared, ", ");
}

// The texts that define `table` in `schema` and each of its indexes and triggers, by kind and text; an
// index that a constraint makes has none.
std::vector<std::string> definitions(Connection& connection, std::string_view schema, std::string_view table,
                                     std::string_view kind) {
  std::vector<std::string> found;
  Statement rows = connection.prepare_once(fmt::format(
      "SELECT sql FROM {}.sqlite_master WHERE tbl_name = ? AND type = ? AND sql IS NOT NULL ORDER BY sql",
      schema));
  rows.bind_all(table, kind);
  while (rows.step()) found.push_back(rows.text(0));
  return found;
}

// Whether SQLite copies `table` page by page in record order, with its rowids and the entries of its indexes
// as they are, when the whole of the other copy goes into the emptied live one: the two are defined alike,
// every index of the live one is one of the other's, and the live one has no triggers. Foreign keys are off
// on this connection. Otherwise every row is decoded and stored again, each index entry in a random place.
bool copies_whole(Connection& connection, std::string_view table) {
  if (definitions(connection, "main", table, "table") != definitions(connection, "other", table, "table"))
    return false;
  if (!definitions(connection, "main", table, "trigger").empty()) return false;
  const std::vector<std::string> theirs = definitions(connection, "other", table, "index");
  for (const std::string& index : definitions(connection, "main", table, "index")) {
    if (std::find(theirs.begin(), theirs.end(), index) == theirs.end()) return false;
  }
  return true;
}

void copy_table(Connection& connection, std::string_view table, bool rowid) {
  if (copies_whole(connection, table)) {
    connection.execute(
        fmt::format("DELETE FROM main.{0}; INSERT INTO main.{0} SELECT * FROM other.{0}", table));
    return;
  }
  const std::string columns = shared_columns(connection, table, rowid);
  connection.execute(fmt::format("DELETE FROM main.{0}; INSERT INTO main.{0} ({1}) SELECT {1} FROM other.{0}",
                                 table, columns));
}

// Rowids of the memory tables start at 1; past a damaged page a scan seeks this far at most when the file
// cannot say its last rowid.
constexpr int64_t kFarthestRowid = int64_t{1} << 40;

std::vector<std::string> shared_names(Connection& from, Connection& to, std::string_view table) {
  const std::vector<std::string> theirs = column_names(from, "main", table);
  std::vector<std::string> shared;
  for (std::string& name : column_names(to, "main", table)) {
    if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) shared.push_back(std::move(name));
  }
  return shared;
}

// Copies the rows of `table` that `from` can still read into `to`, in rowid order, each row on its own: a
// row that cannot be read or stored is left out. Past a damaged page the scan seeks ever further beyond the
// last row read (1, 2, 4, ... rowids) until it finds rows again or passes the last rowid. The rows carried.
int64_t carry_table(Connection& from, Connection& to, std::string_view table) {
  const std::vector<std::string> names = shared_names(from, to, table);
  if (names.empty()) return 0;
  const std::string columns = text::join(names, ", ");
  std::vector<std::string> marks(names.size(), "?");
  Statement insert = to.prepare_once(
      fmt::format("INSERT OR IGNORE INTO main.{} ({}) VALUES ({})", table, columns, text::join(marks, ", ")));
  Statement scan = from.prepare_once(
      fmt::format("SELECT rowid, {} FROM main.{} WHERE rowid > ? ORDER BY rowid", columns, table));
  int64_t last = kFarthestRowid;
  try {
    last =
        from.prepare_once(fmt::format("SELECT max(rowid) FROM main.{}", table)).scalar_integer().value_or(0);
  } catch (const Error&) {
    // The right edge of the table is damaged: seek as far as any memory table reaches.
  }
  int64_t after = 0;
  int64_t skip = 1;
  int64_t carried = 0;
  while (true) {
    try {
      scan.reset();
      scan.bind(1, after);
      while (scan.step()) {
        after = scan.integer(0);
        skip = 1;
        try {
          for (int i = 0; i < static_cast<int>(names.size()); ++i) insert.bind_column(i + 1, scan, i + 1);
          carried += insert.run();
        } catch (const Error&) {
          insert.reset();
        }
      }
      return carried;
    } catch (const Error&) {
      if (skip > last - after) return carried;
      after += skip;
      skip *= 2;
    }
  }
}

}  // namespace

fs::path building_path(const fs::path& live_path) {
  return fs::path(live_path.native() + ".building");
}

void remove_database_files(const fs::path& path) {
  std::optional<platform::Folder> folder;
  try {
    folder.emplace(utils::open_folder_of(path, platform::Create::no));
  } catch (const Error&) {
    return;  // no folder, or one refused: nothing of ours to remove
  }
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"})
    folder->try_remove(path.filename().native() + std::string(suffix));
}

SwapStats replace_graph(const GraphDb& live, const fs::path& built) {
  AttachedConnection connection(live, built);
  const auto start = std::chrono::steady_clock::now();
  connection->execute("BEGIN IMMEDIATE");
  try {
    // The triggers would copy every row into the full-text index one by one; its tables are copied whole.
    connection->execute("DROP TABLE IF EXISTS main.nodes_fts");
    connection->execute("DROP TABLE IF EXISTS main.files_fts");
    for (std::string_view trigger : {"nodes_ai", "nodes_ad", "nodes_au"}) {
      connection->execute(fmt::format("DROP TRIGGER IF EXISTS main.{}", trigger));
    }
    // The file words share the rowids of file_cache, which therefore keeps its own.
    for (std::string_view table : kGraphTables) {
      copy_table(*connection, table, table == "nodes" || table == "file_cache");
    }
    for (const std::string& sql : nodes_fts_statements()) connection->execute(sql);
    for (const std::string& sql : files_fts_statements()) connection->execute(sql);
    for (std::string_view table : kFtsTables) copy_table(*connection, table, false);
    for (std::string_view key : kGraphStamps) {
      connection
          ->prepare_once(
              "INSERT OR REPLACE INTO main.meta (key, value) SELECT key, value FROM other.meta WHERE key = ?")
          .bind_all(key)
          .run();
    }
    connection->prepare_once("INSERT OR REPLACE INTO main.meta (key, value) VALUES (?, '')")
        .bind_all(kFullIndexPendingKey)
        .run();
    connection->execute("COMMIT");
  } catch (...) {
    try {
      connection->execute("ROLLBACK");
    } catch (const Error&) {
    }
    throw;
  }
  live.clear_stats_cache();
  SwapStats stats;
  stats.write_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  stats.nodes = connection->prepare_once("SELECT count(*) FROM main.nodes").scalar_integer().value_or(0);
  return stats;
}

fs::path move_damaged_aside(const fs::path& path, std::string_view stamp) {
  const fs::path aside(path.native() + ".corrupt-" + std::string(stamp));
  const std::string name = path.filename().native();
  const std::string aside_name = aside.filename().native();
  // Within the folder held open, so that a folder swapped for a link meanwhile moves nothing elsewhere.
  const platform::Folder folder = with_context(fmt::format("Cannot move {} aside", path.string()), [&] {
    return utils::open_folder_of(path, platform::Create::no);
  });
  try {
    folder.rename(name, aside_name);
  } catch (Error& e) {
    throw std::move(e).context(fmt::format("Cannot move {} aside", path.string()));
  }
  // The log holds the last commits, and goes with its file; the shared memory is rebuilt from it.
  folder.try_rename(name + "-wal", aside_name + "-wal");
  for (std::string_view suffix : {"-shm", "-journal"}) folder.try_remove(name + std::string(suffix));
  return aside;
}

void copy_language_server_edges(const GraphDb& into, const fs::path& from) {
  AttachedConnection connection(into, from);
  copy_table(*connection, "lsp_edges", false);
}

int64_t carry_memory_rows(const GraphDb& into, const fs::path& damaged) {
  // Connections of their own: the damaged file is read trusting no page count, which an attached one would
  // share with the new index, and the new one takes the rows without foreign keys, whose targets may be
  // lost.
  std::optional<Connection> from;
  try {
    ConnectionOptions options;
    options.path = damaged;
    options.read_only = true;
    options.salvage = true;
    from.emplace(options);
  } catch (const Error&) {
    return 0;  // nothing left that opens
  }
  Connection to(into.pool().options().connection);
  to.execute("PRAGMA foreign_keys = OFF");
  to.execute("BEGIN IMMEDIATE");
  int64_t carried = 0;
  for (std::string_view table : kMemoryTables) {
    try {
      carried += carry_table(*from, to, table);
    } catch (const Error&) {
      // A table the damaged file lacks or cannot describe: nothing of it to carry.
    }
  }
  to.execute("COMMIT");
  from.reset();
  // The shared memory that reading it made: nothing else opens the file, and its log stays beside it.
  try {
    utils::open_folder_of(damaged, platform::Create::no).try_remove(damaged.filename().native() + "-shm");
  } catch (const Error&) {
    // A folder gone or refused: nothing of ours to remove.
  }
  return carried;
}

}  // namespace zarn::db
