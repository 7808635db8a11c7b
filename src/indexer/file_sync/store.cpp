#include "indexer/file_sync/store.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <unordered_map>

#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/node_writes.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
using Outcome = FileReading::Outcome;

// An IMPORTS edge from another file into this one, kept by the fqn of its target while the target's node is
// replaced by one with a new id.
struct IncomingImport {
  std::string source_id;
  std::string target_fqn;
  std::optional<uint32_t> line;
  float confidence;
};

std::vector<IncomingImport> incoming_imports(const db::GraphDb& db, const std::string& relative) {
  auto lease = db.connection();
  db::Statement rows = lease->prepare(
      "SELECT e.source_id, t.fqn, e.call_site_line, e.confidence FROM edges e\n"
      "JOIN nodes t ON t.id = e.target_id\n"
      "JOIN nodes s ON s.id = e.source_id\n"
      "WHERE t.file_path = ? AND e.type = 'IMPORTS' AND s.file_path <> t.file_path");
  rows.bind_all(relative);
  std::vector<IncomingImport> found;
  while (rows.step()) {
    std::optional<int64_t> line = rows.optional_integer(2);
    found.push_back({rows.text(0), rows.text(1),
                     line ? std::optional<uint32_t>(static_cast<uint32_t>(*line)) : std::nullopt,
                     static_cast<float>(rows.real(3))});
  }
  return found;
}

std::vector<db::Edge> reattached(const std::vector<IncomingImport>& imports,
                                 const std::vector<db::Node>& nodes) {
  std::unordered_map<std::string_view, std::string_view> id_by_fqn;
  for (const db::Node& node : nodes) id_by_fqn.emplace(node.fqn, node.id);
  std::vector<db::Edge> edges;
  for (const IncomingImport& import : imports) {
    auto target = id_by_fqn.find(import.target_fqn);
    if (target == id_by_fqn.end()) continue;  // the symbol is gone
    edges.push_back({.source_id = import.source_id,
                     .target_id = std::string(target->second),
                     .type = "IMPORTS",
                     .call_site_line = import.line,
                     .confidence = import.confidence});
  }
  return edges;
}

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

// The file's nodes and relations out, with its language-server edges; the ids it had.
std::vector<std::string> delete_rows(const db::GraphDb& db, const std::string& relative) {
  std::vector<std::string> removed = db::delete_file(db, relative);
  try {
    db::delete_lsp_edges_by_source(db, relative);
  } catch (const Error&) {
  }
  return removed;
}

FileSync store_parsed(const IncrementalIndexer& indexer, FileReading& reading, const std::string& relative) {
  const db::GraphDb& db = indexer.db();
  parser::ParseResult& parsed = *reading.parsed;
  FileSync sync;
  const std::vector<IncomingImport> incoming = incoming_imports(db, relative);
  StoredFile stored{.relative_path = relative, .removed_ids = delete_rows(db, relative)};
  // The cache row comes first: the nodes' `file_path` refers to it.
  db::upsert_file_cache(db, relative, reading.hash, static_cast<int64_t>(parsed.nodes.size()));
  with_context(fmt::format("Failed to insert nodes for {}", relative),
               [&] { db::insert_nodes(db, parsed.nodes); });
  std::vector<db::Edge> edges = relation_edges(parsed.relations);
  sync.stats.edges_added = edges.size();
  std::vector<db::Edge> imports = reattached(incoming, parsed.nodes);
  sync.stats.edges_added += imports.size();
  edges.insert(edges.end(), std::make_move_iterator(imports.begin()), std::make_move_iterator(imports.end()));
  with_context(fmt::format("Failed to insert edges for {}", relative), [&] { db::insert_edges(db, edges); });
  if (!stored.removed_ids.empty()) db::mark_dependents_stale(db, stored.removed_ids);
  if (!parsed.nodes.empty()) {
    for (parser::ImportRecord& import : parsed.imports) import.source_id = parsed.nodes.front().id;
    stored.imports = std::move(parsed.imports);
  }
  sync.stats.files_processed = 1;
  sync.stats.nodes_added = parsed.nodes.size();
  sync.stats.nodes_removed = stored.removed_ids.size();
  sync.stored = std::move(stored);
  return sync;
}

}  // namespace

FileSync store_reading(const IncrementalIndexer& indexer, FileReading reading) {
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
    sync.stats.nodes_removed = delete_rows(indexer.db(), relative).size();
    if (sync.stats.nodes_removed > 0) {
      log::debug(kLogTarget, "Pruned deleted file: {} ({} nodes)", relative, sync.stats.nodes_removed);
    }
  } else if (reading.outcome == Outcome::unparsable) {
    log::warn(kLogTarget, "Failed to parse {}: {}", relative, reading.error->what());
    sync.stats.nodes_removed = delete_rows(indexer.db(), relative).size();
    // The new hash with no nodes: the file is not parsed again until its content changes.
    db::upsert_file_cache(indexer.db(), relative, reading.hash, 0);
    sync.stats.files_skipped = 1;
    sync.stats.duration_ms = elapsed_ms(reading.started);
  } else {
    sync = store_parsed(indexer, reading, relative);
    sync.stats.duration_ms = elapsed_ms(reading.started);
  }
  tx.commit();
  return sync;
}

}  // namespace zarn::indexer::incremental
