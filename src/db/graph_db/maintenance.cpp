#include "db/graph_db/maintenance.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "db/graph_db/schema_internal.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::graph_db";
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

// Lookups while files are stored and resolved go by id, fqn (its UNIQUE index), file and name, and the
// edges' source, target and unique key; these indexes serve only queries.
constexpr std::string_view kBulkIndexes[] = {"idx_edges_source", "idx_edges_target",
                                             "idx_edges_source_target"};

// Pages cached by a connection that checks a table: enough for the deepest path from root to leaf.
constexpr int kCheckCachePages = 64;

// The tables every tool reads.
constexpr std::string_view kCheckedTables[] = {"nodes", "edges", "file_cache"};

// Checks every page of one table and of its indexes on a connection of its own. Never throws.
DbHealth check_table_pages(const ConnectionOptions& options, std::string_view table) {
  try {
    Connection connection(options);
    // The check reads each page once: a cache of a few pages spares it filling a connection's usual one.
    connection.execute(fmt::format("PRAGMA cache_size={}", kCheckCachePages));
    Statement check = connection.prepare_once(fmt::format("PRAGMA quick_check({})", table));
    return check.step() && check.text(0) == "ok" ? DbHealth::Healthy : DbHealth::Corrupt;
  } catch (const std::exception& e) {
    return health_from_error(e);
  }
}

// Every page of the tables the tools read, and of their indexes: a damaged page deep inside answers the
// first and last rows as well as a whole file does. The tables are checked at once, one reader each, and
// the worst verdict wins: Corrupt over Unavailable over Healthy.
DbHealth check_pages(const ConnectionOptions& options) {
  constexpr size_t kTables = std::size(kCheckedTables);
  std::array<DbHealth, kTables> verdicts{};
  {
    std::vector<std::jthread> readers;
    for (size_t i = 1; i < kTables; ++i) {
      readers.emplace_back([&, i] { verdicts[i] = check_table_pages(options, kCheckedTables[i]); });
    }
    verdicts[0] = check_table_pages(options, kCheckedTables[0]);
  }
  for (DbHealth worst : {DbHealth::Corrupt, DbHealth::Unavailable}) {
    if (std::find(verdicts.begin(), verdicts.end(), worst) != verdicts.end()) return worst;
  }
  return DbHealth::Healthy;
}

}  // namespace

void rebuild_fts(const GraphDb& db) {
  Transaction tx(db.pool());
  tx->execute("DROP TABLE IF EXISTS nodes_fts");
  for (const std::string& sql : nodes_fts_statements()) tx->execute(sql);
  tx->execute("INSERT INTO nodes_fts(nodes_fts) VALUES('rebuild')");
  tx.commit();
}

void suspend_fts(const GraphDb& db) {
  Transaction tx(db.pool());
  for (std::string_view trigger : {"nodes_ai", "nodes_ad", "nodes_au"}) {
    tx->execute("DROP TRIGGER IF EXISTS " + std::string(trigger));
  }
  tx->execute("INSERT INTO nodes_fts(nodes_fts) VALUES('delete-all')");
  tx.commit();
}

void suspend_bulk_indexes(const GraphDb& db) {
  Transaction tx(db.pool());
  for (std::string_view index : kBulkIndexes) tx->execute("DROP INDEX IF EXISTS " + std::string(index));
  tx.commit();
}

void restore_bulk_indexes(const GraphDb& db) {
  Transaction tx(db.pool());
  for (const std::string& sql : index_statements(kBulkIndexes)) tx->execute(sql);
  tx.commit();
}

void checkpoint_truncate(const GraphDb& db) {
  db.connection()->execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

void optimize(const GraphDb& db) {
  auto lease = db.connection();
  // Statistics from a sample of each index: a full scan of a large graph's edges takes longer than the index.
  // The limit comes first, so that what `optimize` analyses is sampled too.
  lease->execute("PRAGMA analysis_limit=1000");
  lease->execute("PRAGMA optimize");
  lease->execute("ANALYZE");
}

DbHealth health_from_error(const std::exception& error) {
  if (const auto* db_error = dynamic_cast<const DbError*>(&error)) {
    int primary = db_error->primary_code();
    return primary == kSqliteCorrupt || primary == kSqliteNotADb ? DbHealth::Corrupt : DbHealth::Unavailable;
  }
  return DbHealth::Unavailable;
}

DbHealth probe_health(const GraphDb& db, ProbeDepth depth) {
  if (db.pool().closed()) return DbHealth::Unavailable;
  try {
    ConnectionOptions options = db.pool().options().connection;
    options.create = false;
    Connection connection(options);
    for (std::string_view table : kCheckedTables) {
      for (std::string_view order : {"ASC", "DESC"}) {
        connection
            .prepare_once(fmt::format("SELECT * FROM {} NOT INDEXED ORDER BY rowid {} LIMIT 1", table, order))
            .step();
      }
    }
    if (depth == ProbeDepth::Rows) return DbHealth::Healthy;
    return check_pages(options);
  } catch (const std::exception& e) {
    return health_from_error(e);
  }
}

bool is_healthy(const GraphDb& db) {
  return probe_health(db, ProbeDepth::Rows) == DbHealth::Healthy;
}

void clear_all(const GraphDb& db) {
  with_schema_retry("clear_all", [&] {
    Transaction tx(db.pool());
    for (std::string_view sql : {"DELETE FROM folder_imports", "DELETE FROM edges", "DELETE FROM nodes",
                                 "DELETE FROM files_fts", "DELETE FROM file_cache"}) {
      tx->execute(sql);
    }
    tx.commit();
  });
  db.clear_stats_cache();
}

void log_schema_retry_success(std::string_view label, int attempt) {
  log::warn(kLogTarget, "{}: succeeded on attempt {} after a transient schema error", label, attempt);
}

}  // namespace zarn::db
