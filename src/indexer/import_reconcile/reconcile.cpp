// Resolving imports against the complete graph: the kept imports of a batch, and every indexable file (or
// those that may name a given file) parsed again.

#include <algorithm>
#include <tuple>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/import_reconcile.hpp"
#include "indexer/walk.hpp"
#include "parser/parse.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// The stored node that imports start from: the one holding the fqn of the file's first node in parse
// order; when the stored rows predate this parse, the first by start line, then id.
std::string import_source_id(const std::vector<db::Node>& parsed, std::vector<db::Node> stored) {
  if (!parsed.empty()) {
    const auto same = std::find_if(stored.begin(), stored.end(),
                                   [&](const db::Node& node) { return node.fqn == parsed.front().fqn; });
    if (same != stored.end()) return same->id;
  }
  return std::min_element(stored.begin(), stored.end(),
                          [](const db::Node& a, const db::Node& b) {
                            return std::tie(a.start_line, a.id) < std::tie(b.start_line, b.id);
                          })
      ->id;
}

// One file's edges and folder imports, in one transaction; the rows stored.
SyncStats insert_resolved(const db::GraphDb& db, const symbol_resolver::ResolvedImports& resolved) {
  db::Transaction tx(db.pool());
  SyncStats stored;
  stored.edges_added = db::insert_edges(db, resolved.edges);
  stored.folder_imports_added = db::insert_folder_imports(db, resolved.folders);
  tx.commit();
  return stored;
}

}  // namespace

SyncStats store_import_edges(const db::GraphDb& db, const symbol_resolver::SymbolResolver& resolver,
                             const std::vector<StoredFile>& files) {
  SyncStats total;
  for (const StoredFile& file : files) {
    if (file.imports.empty()) continue;
    symbol_resolver::ResolvedImports resolved;
    try {
      resolved = symbol_resolver::resolve_imports(resolver, file.imports);
    } catch (const Error& e) {
      log::warn(kLogTarget, "Failed to resolve imports for {}: {}", file.relative_path, e.message());
      continue;
    }
    try {
      total += insert_resolved(db, resolved);
    } catch (const Error& e) {
      log::warn(kLogTarget, "Failed to insert import edges for {}: {}", file.relative_path, e.message());
    }
  }
  return total;
}

namespace {

// The file parsed again and its imports resolved against the stored graph: the rows stored, none when it
// has no import, no stored node, or fails somewhere.
std::optional<SyncStats> reconcile_file(const db::GraphDb& db,
                                        const symbol_resolver::SymbolResolver& resolver, const fs::path& root,
                                        const fs::path& file) {
  parser::ParseResult parsed;
  std::vector<db::Node> stored;
  const std::string relative = parser::relative_path(file, root);
  try {
    parsed = parser::parse_file(file, root);
    if (parsed.imports.empty()) return std::nullopt;
    stored = db::get_nodes_by_file(db, relative);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (stored.empty()) return std::nullopt;
  const std::string source_id = import_source_id(parsed.nodes, std::move(stored));
  for (parser::ImportRecord& record : parsed.imports) record.source_id = source_id;

  symbol_resolver::ResolvedImports resolved;
  try {
    resolved = symbol_resolver::resolve_imports(resolver, parsed.imports);
  } catch (const Error& e) {
    log::debug(kLogTarget, "reconcile_imports: {} failed: {}", relative, e.message());
    return std::nullopt;
  }
  if (resolved.edges.empty() && resolved.folders.empty()) return std::nullopt;
  try {
    return insert_resolved(db, resolved);
  } catch (const Error&) {
    // Reconciliation only adds what it can; the edges the batch stored stay either way.
    return std::nullopt;
  }
}

}  // namespace

SyncStats reconcile_imports(const db::GraphDb& db, const PathRules& rules) {
  const std::vector<fs::path> files = filter_indexable_files(rules, list_workspace_files(rules.root));
  const symbol_resolver::SymbolResolver resolver(rules.root, db);
  SyncStats total;
  for (const fs::path& file : files)
    total += reconcile_file(db, resolver, rules.root, file).value_or(SyncStats{});
  return total;
}

ReachedImports reconcile_imports_reaching(const db::GraphDb& db, const PathRules& rules,
                                          const std::vector<std::string>& needles,
                                          const std::vector<std::string>& skip) {
  ReachedImports reached;
  if (needles.empty()) return reached;
  const std::vector<fs::path> files = filter_indexable_files(rules, list_workspace_files(rules.root));
  std::optional<symbol_resolver::SymbolResolver> resolver;  // loads the hints: only once a file qualifies
  for (const fs::path& file : files) {
    const std::string relative = parser::relative_path(file, rules.root);
    if (std::ranges::find(skip, relative) != skip.end()) continue;
    const std::optional<std::string> content = platform::read_file(file);
    if (!content || std::ranges::none_of(needles, [&](const std::string& needle) {
          return content->find(needle) != std::string::npos;
        })) {
      continue;
    }
    if (!resolver) resolver.emplace(rules.root, db);
    if (const std::optional<SyncStats> stored = reconcile_file(db, *resolver, rules.root, file)) {
      reached.edges += stored->edges_added;
      reached.files.push_back(relative);
    }
  }
  return reached;
}

}  // namespace zarn::indexer::incremental
