#include <array>
#include <span>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/schema.hpp"
#include "db/graph_db/schema_internal.hpp"
#include "db/graph_db/search_text.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "db/sqlite/transaction.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::schema";
constexpr int kMaxRounds = 8;
constexpr int64_t kCollapseBatch = 20'000;

constexpr std::string_view kStampSql =
    "INSERT OR REPLACE INTO meta (key, value) VALUES ('schema_version', ?)";
constexpr std::string_view kUniqueEdgesSql =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_edges_unique ON edges(source_id, target_id, type, "
    "COALESCE(call_site_line, -1))";

constexpr std::string_view kRepoAliasColumns[] = {
    "ALTER TABLE file_changes ADD COLUMN repo_alias TEXT NOT NULL DEFAULT 'primary'",
    "ALTER TABLE tool_call_log ADD COLUMN repo_alias TEXT NOT NULL DEFAULT 'primary'",
};
constexpr std::string_view kVersion2Columns[] = {
    "ALTER TABLE observations ADD COLUMN source TEXT DEFAULT 'agent'",
    "ALTER TABLE observations ADD COLUMN confidence REAL DEFAULT 1.0",
    "ALTER TABLE observations ADD COLUMN category TEXT",
    "ALTER TABLE observations ADD COLUMN file_change_id INTEGER",
    kRepoAliasColumns[0],
    kRepoAliasColumns[1],
};
constexpr std::string_view kSearchTextColumn[] = {"ALTER TABLE nodes ADD COLUMN search_text TEXT"};

// What one round of the step loop does for the version it starts from.
struct Step {
  std::string_view from;
  std::span<const std::string_view> columns;  // each may exist already: failures are ignored
  bool rebuild_nodes_fts;
  std::string_view stamp;
};
constexpr Step kSteps[] = {
    {"2", kVersion2Columns, false, "4"},
    {"3", kRepoAliasColumns, false, "5"},
    {"4", {}, false, "5"},
    {"5", kSearchTextColumn, true, "6"},
    {"6", {}, false, ""},
    {"7", {}, false, ""},
};

// The full-text table of nodes gains its search_text column. Dropping and creating it runs in one
// transaction with the 'rebuild' that fills it, so that no moment leaves node writes failing against a
// table that is missing or empty.
void recreate_nodes_fts(Transaction& tx) {
  for (std::string_view sql : {"DROP TRIGGER IF EXISTS nodes_ai", "DROP TRIGGER IF EXISTS nodes_ad",
                               "DROP TRIGGER IF EXISTS nodes_au", "DROP TABLE IF EXISTS nodes_fts"}) {
    tx->execute(sql);
  }
  for (const std::string& sql : nodes_fts_statements()) tx->execute(sql);
  tx->execute("INSERT INTO nodes_fts(nodes_fts) VALUES('rebuild')");
}

void run_step(Pool& pool, const std::optional<std::string>& version, bool fresh) {
  const Step* step = nullptr;
  for (const Step& candidate : kSteps) {
    if (version == candidate.from) step = &candidate;
  }
  std::string_view stamp = step ? step->stamp : (fresh ? kSchemaVersion : "6");
  if (step) {
    for (std::string_view sql : step->columns) {
      try {
        pool.acquire()->execute(sql);
      } catch (const Error&) {
      }
    }
  }
  if (stamp.empty()) return;
  Transaction tx(pool);
  if (step && step->rebuild_nodes_fts) recreate_nodes_fts(tx);
  tx->prepare(kStampSql).bind_all(stamp).run();
  tx.commit();
}

std::optional<std::string> read_reindex_flag(Pool& pool) {
  try {
    return pool.acquire()
        ->prepare("SELECT value FROM meta WHERE key = ?")
        .bind_all(kReindexRequiredKey)
        .scalar_text();
  } catch (const Error&) {
    return std::nullopt;
  }
}

void migrate_6_to_7(Pool& pool) {
  pool.acquire()->execute("CREATE INDEX IF NOT EXISTS idx_nodes_name_nocase ON nodes(name COLLATE NOCASE)");
  if (auto flag = read_reindex_flag(pool)) {
    log::info(
        kLogTarget,
        "schema v6 -> v7: version restamped (an older binary reset it); reindex flag left as it is ({})",
        flag->empty() ? "already satisfied" : *flag);
  } else {
    pool.acquire()
        ->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)")
        .bind_all(kReindexRequiredKey, kReindexReason)
        .run();
    log::info(kLogTarget, "schema v6 -> v7: full reindex scheduled ({})", kReindexReason);
  }
  pool.acquire()->prepare(kStampSql).bind_all(kSchemaVersion).run();
}

// Keeps the smallest id of every group of equal edges, deleting the rest in batches.
int64_t collapse_duplicate_edges(Pool& pool) {
  auto lease = pool.acquire();  // the temporary table lives on this connection
  lease->execute("CREATE TEMP TABLE IF NOT EXISTS _zarn_edge_keep (id INTEGER PRIMARY KEY)");
  lease->execute("DELETE FROM _zarn_edge_keep");
  lease->execute(
      "INSERT INTO _zarn_edge_keep (id) SELECT MIN(id) FROM edges\n"
      "GROUP BY source_id, target_id, type, COALESCE(call_site_line, -1)");
  auto batch = lease->prepare(
      "DELETE FROM edges WHERE id IN (\nSELECT id FROM edges\nWHERE id NOT IN (SELECT id FROM "
      "_zarn_edge_keep)\n"
      "LIMIT ?\n)");
  int64_t total = 0;
  while (int64_t deleted = batch.bind_all(kCollapseBatch).run()) total += deleted;
  try {
    lease->execute("DROP TABLE IF EXISTS _zarn_edge_keep");
  } catch (const Error&) {
  }
  return total;
}

void enforce_edge_uniqueness(Pool& pool) {
  try {
    pool.acquire()->execute(kUniqueEdgesSql);
    return;
  } catch (const Error&) {
  }
  log::info(kLogTarget, "edges: legacy index with duplicate rows detected, collapsing (one-time)");
  try {
    int64_t total = collapse_duplicate_edges(pool);
    pool.acquire()->execute(kUniqueEdgesSql);
    log::info(kLogTarget, "edges: collapsed {} duplicate rows, uniqueness now enforced", total);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not enforce edge uniqueness (continuing without it): {}", e.what());
  }
}

void add_lsp_resolution_column(Pool& pool) {
  bool present;
  try {
    present = has_column(pool, "lsp_edges", "resolution");
  } catch (const Error&) {
    return;
  }
  if (present) return;
  try {
    pool.acquire()->execute("ALTER TABLE lsp_edges ADD COLUMN resolution TEXT NOT NULL DEFAULT 'unknown'");
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not add lsp_edges.resolution (provenance unavailable): {}", e.what());
  }
}

// A full index drops the full-text triggers and fills the table once at its end. One that was killed leaves
// nodes that the table does not hold; the triggers that the schema script restores would then delete rows
// that the table never had, which corrupts it. Such a table is rebuilt from the nodes before any write.
bool full_text_suspended(Pool& pool) {
  auto lease = pool.acquire();
  return lease->prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'nodes'").step() &&
         !lease->prepare("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'nodes_ad'").step();
}

void rebuild_suspended_full_text(Pool& pool) {
  Transaction tx(pool);
  tx->execute("INSERT INTO nodes_fts(nodes_fts) VALUES('rebuild')");
  tx.commit();
}

// An index that holds nodes but no mark of masked texts was written by a version that stored secrets as it
// read them: it is rebuilt once, unless a rebuild is pending already. A file that cannot be written (opened
// read-only) keeps its texts until a writer opens it.
void require_masked_texts(Pool& pool) {
  try {
    auto lease = pool.acquire();
    if (lease->prepare("SELECT 1 FROM meta WHERE key = ?").bind_all(kTextsMaskedKey).step()) return;
    const bool has_nodes = lease->prepare("SELECT 1 FROM nodes LIMIT 1").step();
    const std::optional<std::string> flag = read_reindex_flag(pool);
    Transaction tx(pool);
    if (has_nodes && (!flag || flag->empty())) {
      tx->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)")
          .bind_all(kReindexRequiredKey, kUnmaskedTextsReason)
          .run();
      log::info(kLogTarget, "stored texts predate secret masking: full reindex scheduled");
    }
    tx->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, '1')").bind_all(kTextsMaskedKey).run();
    tx.commit();
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not check whether stored texts are masked: {}", e.what());
  }
}

struct SearchWords {
  std::string id;
  std::string text;
};

// Search texts written by an older tokenizer are split again where the words differ, in one transaction;
// the full-text triggers carry each change into the table. Rows still without a text wait for the
// back-fill. A file that cannot be written keeps its words until a writer opens it.
void refresh_search_words(Pool& pool) {
  try {
    auto lease = pool.acquire();
    auto revision = lease->prepare("SELECT value FROM meta WHERE key = ?").bind_all(kSearchWordsKey);
    if (revision.step() && revision.text_view(0) == kTokenizerRevision) return;
    std::vector<SearchWords> changed;
    auto rows = lease->prepare(
        "SELECT id, name, signature, docstring, search_text FROM nodes WHERE search_text IS NOT NULL");
    while (rows.step()) {
      std::string words =
          compute_search_text(rows.text_view(1), rows.optional_text(2), rows.optional_text(3));
      if (words != rows.text_view(4)) changed.push_back({rows.text(0), std::move(words)});
    }
    Transaction tx(pool);
    auto update = tx->prepare("UPDATE nodes SET search_text = ? WHERE id = ?");
    for (const SearchWords& row : changed) update.bind_all(row.text, row.id).run();
    tx->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)")
        .bind_all(kSearchWordsKey, kTokenizerRevision)
        .run();
    tx.commit();
    if (!changed.empty()) log::info(kLogTarget, "search texts of {} nodes split again", changed.size());
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not bring the search texts to the current tokenizer: {}", e.what());
  }
}

}  // namespace

std::optional<std::string> read_schema_version(Pool& pool) {
  try {
    return pool.acquire()->prepare("SELECT value FROM meta WHERE key = 'schema_version'").scalar_text();
  } catch (const Error&) {
    return std::nullopt;
  }
}

void ensure_schema(Pool& pool) {
  const bool suspended = full_text_suspended(pool);
  const bool fresh = run_schema_script(pool);
  auto version = read_schema_version(pool);
  for (int round = 0; round < kMaxRounds; ++round) {
    auto started_at = version;
    run_step(pool, started_at, fresh);
    version = read_schema_version(pool);
    if (version == started_at) break;
  }
  if (version == "6") migrate_6_to_7(pool);
  enforce_edge_uniqueness(pool);
  add_lsp_resolution_column(pool);
  if (suspended) rebuild_suspended_full_text(pool);
  require_masked_texts(pool);
  refresh_search_words(pool);
}

}  // namespace zarn::db
