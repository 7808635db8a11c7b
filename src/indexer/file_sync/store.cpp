#include "indexer/file_sync/store.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/file_words.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/memory_writes.hpp"
#include "db/graph_db/node_writes.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/ast_diff.hpp"
#include "indexer/derived_refresh.hpp"
#include "indexer/import_reconcile.hpp"
#include "indexer/lsp_reconcile.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
using Outcome = FileReading::Outcome;

std::vector<db::Edge> relation_edges(const std::vector<parser::RelationRecord>& relations) {
  std::vector<db::Edge> edges;
  edges.reserve(relations.size());
  for (const parser::RelationRecord& r : relations) {
    edges.push_back({.source_id = r.source_id,
                     .target_id = r.target_id,
                     .type = r.type,
                     .call_site_line = r.call_site_line,
                     .confidence = r.confidence});
  }
  return edges;
}

uint64_t elapsed_ms(time::Instant since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - since).count();
}

constexpr std::string_view kNamesOfFile =
    "SELECT DISTINCT name, language FROM nodes WHERE file_path = ? ORDER BY name";

// What the file's names were before its rows go: none in a full index, which resolves everything after.
std::optional<NameChange> names_before(const db::GraphDb& db, const std::string& relative,
                                       const StoreOptions& options) {
  if (options.whole_index) return std::nullopt;
  NameChange change{.relative_path = relative};
  auto rows = db.connection()->prepare(kNamesOfFile).bind_all(relative);
  while (rows.step()) {
    change.names.push_back(rows.text(0));
    change.language = rows.text(1);
  }
  return change;
}

// The file's names now `nodes` replace the old ones: new ones may be reached from elsewhere.
void add_names(NameChange& change, const std::string& language, const std::vector<db::Node>& nodes) {
  std::vector<std::string> names = change.names;
  for (const db::Node& node : nodes) names.push_back(node.name);
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  change.reachable_anew = names.size() > change.names.size() || change.names.empty();
  change.names = std::move(names);
  change.language = language;
}

// The file's words: in a full index kept for the batch, which writes those of many files at once.
void store_words(const db::GraphDb& db, FileReading& reading, const StoreOptions& options, FileSync& sync) {
  if (options.whole_index) {
    sync.words = db::FileWords{.file_path = reading.relative_path, .words = std::move(reading.words)};
  } else {
    db::store_file_words(db, reading.relative_path, reading.words);
  }
}

// Each step after the store runs in a savepoint of its own, so that its failure leaves the file's rows.
template <typename Step>
void follow_up(const db::GraphDb& db, const Step& step) {
  db::Transaction savepoint(db.pool());
  step();
  savepoint.commit();
}

void mark_observations(const IncrementalIndexer& indexer, const std::vector<std::string>& removed_ids) {
  try {
    follow_up(indexer.db(),
              [&] { db::mark_observations_stale(indexer.db(), removed_ids, repo_alias(indexer.root())); });
  } catch (const std::exception&) {
    // Memory's links only go stale later; the file's rows stand.
  }
}

// A vanished file's nodes and relations out, the ids it had. Outside a full index the language servers'
// edges out of it go too: nothing will call from it again.
std::vector<std::string> delete_vanished_file(const db::GraphDb& db, const std::string& relative,
                                              const StoreOptions& options) {
  std::vector<std::string> removed = db::delete_file(db, relative);
  if (options.whole_index) return removed;
  try {
    db::delete_lsp_edges_by_source(db, relative);
  } catch (const Error&) {
  }
  return removed;
}

// A language server's edges of the file outlive its nodes: they are kept by name, and joined to the new
// nodes of the same names, until the next pass of the server replaces them.
void reconcile_lsp(const db::GraphDb& db, const std::string& relative) {
  try {
    follow_up(db, [&] { reconcile_lsp_edges(db, relative); });
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "LSP edge reconciliation failed for {}: {}", relative, e.what());
  }
}

void store_ast_diffs(const db::GraphDb& db, int64_t file_change_id, const std::vector<db::Node>& old_nodes,
                     const std::vector<db::Node>& new_nodes, const std::string& relative) {
  const std::vector<db::AstDiff> diffs = compute_ast_diffs(old_nodes, new_nodes, relative);
  if (diffs.empty()) return;
  try {
    int64_t stored = 0;
    follow_up(db, [&] { stored = db::insert_ast_diffs(db, file_change_id, diffs); });
    log::debug(kLogTarget, "Stored {} AST diffs for {}", stored, relative);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to store AST diffs for {}: {}", relative, e.what());
  }
}

// The nodes a recorded change compares against; none when they cannot be read.
std::vector<db::Node> old_nodes_of(const db::GraphDb& db, const std::string& relative) {
  try {
    return db::get_nodes_by_file(db, relative);
  } catch (const Error&) {
    return {};
  }
}

FileSync store_parsed(const IncrementalIndexer& indexer, FileReading& reading, const std::string& relative,
                      const StoreOptions& options) {
  const db::GraphDb& db = indexer.db();
  parser::ParseResult& parsed = *reading.parsed;
  FileSync sync;
  const std::vector<db::Node> old_nodes =
      options.file_change_id ? old_nodes_of(db, relative) : std::vector<db::Node>{};
  const std::vector<HeldImport> incoming = hold_incoming_imports(db, relative);
  sync.names = names_before(db, relative, options);
  db::mark_dependents_stale(db, relative);
  StoredFile stored{.relative_path = relative, .removed_ids = db::delete_file(db, relative)};
  // The cache row comes first: the nodes' `file_path` refers to it.
  db::upsert_file_cache(db, relative, reading.hash, static_cast<int64_t>(parsed.nodes.size()),
                        parsed.first_error_line);
  store_words(db, reading, options, sync);
  with_context(fmt::format("Failed to insert nodes for {}", relative),
               [&] { db::insert_nodes(db, parsed.nodes, std::move(reading.search_texts)); });
  const std::vector<db::Edge> edges = relation_edges(parsed.relations);
  with_context(fmt::format("Failed to insert edges for {}", relative),
               [&] { sync.stats.edges_added = db::insert_edges(db, edges); });
  sync.stats.edges_added += reattach_imports(db, relative, incoming);
  if (!parsed.nodes.empty()) {
    for (parser::ImportRecord& import : parsed.imports) import.source_id = parsed.nodes.front().id;
    stored.imports = std::move(parsed.imports);
  }
  if (options.resolver) {
    sync.stats += store_import_edges(db, *options.resolver, {stored});
    stored.imports.clear();  // resolved: nothing is left for a batch to resolve
  }
  if (!stored.removed_ids.empty()) mark_observations(indexer, stored.removed_ids);
  if (sync.names) add_names(*sync.names, parsed.language, parsed.nodes);
  if (!options.whole_index) reconcile_lsp(db, relative);
  if (options.file_change_id && !old_nodes.empty()) {
    store_ast_diffs(db, *options.file_change_id, old_nodes, parsed.nodes, relative);
  }
  sync.stats.files_processed = 1;
  sync.stats.nodes_added = parsed.nodes.size();
  sync.stats.nodes_removed = stored.removed_ids.size();
  sync.stored = std::move(stored);
  return sync;
}

}  // namespace

FileSync store_reading(const IncrementalIndexer& indexer, FileReading reading, const StoreOptions& options) {
  FileSync sync;
  const std::string& relative = reading.relative_path;
  switch (reading.outcome) {
    case Outcome::skipped:
    case Outcome::unchanged:
      sync.stats.files_skipped = 1;
      return sync;
    case Outcome::failed:
      throw std::move(*reading.error);
    default:
      break;
  }
  db::Transaction tx(indexer.db().pool());
  if (reading.outcome == Outcome::missing) {
    sync.names = names_before(indexer.db(), relative, options);
    sync.stats.nodes_removed = delete_vanished_file(indexer.db(), relative, options).size();
    if (sync.stats.nodes_removed > 0) {
      log::debug(kLogTarget, "Pruned deleted file: {} ({} nodes)", relative, sync.stats.nodes_removed);
    }
  } else if (reading.outcome == Outcome::unparsable) {
    log::warn(kLogTarget, "Failed to parse {}: {}", relative, reading.error->what());
    sync.names = names_before(indexer.db(), relative, options);
    sync.stats.nodes_removed = db::delete_file(indexer.db(), relative).size();
    // The new hash with no nodes: the file is not parsed again until its content changes.
    db::upsert_file_cache(indexer.db(), relative, reading.hash, 0);
    store_words(indexer.db(), reading, options, sync);
    sync.stats.files_skipped = 1;
    sync.stats.duration_ms = elapsed_ms(reading.started);
  } else {
    sync = store_parsed(indexer, reading, relative, options);
    sync.stats.duration_ms = elapsed_ms(reading.started);
  }
  // The calls of other files into these names come back after the commit; should the process end before
  // they do, the refresh recorded with the rows resolves every call again at the next start.
  if (sync.names) note_refresh_pending(indexer.db(), true);
  tx.commit();
  return sync;
}

std::string repo_alias(const fs::path& root) {
  const std::string name = (root.has_filename() ? root : root.parent_path()).filename().string();
  return !name.empty() && text::is_valid_utf8(name) ? name : "primary";
}

}  // namespace zarn::indexer::incremental
