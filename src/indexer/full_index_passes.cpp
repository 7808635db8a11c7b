#include "indexer/full_index_passes.hpp"

#include <exception>
#include <type_traits>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lineage.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/change_coupling.hpp"
#include "indexer/context_lineage.hpp"
#include "indexer/import_reconcile.hpp"
#include "indexer/term_statistics.hpp"
#include "platform/system.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// Runs one pass; its failure becomes one warn line, `failure` and the message. The edge rows it stored,
// for a pass that counts them.
template <typename Pass>
uint64_t run_pass(std::string_view failure, const Pass& pass) {
  try {
    if constexpr (std::is_void_v<decltype(pass())>) {
      pass();
      return 0;
    } else {
      return pass();
    }
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "{}{}", failure, e.what());
    return 0;
  }
}

void lineage(const IncrementalIndexer& indexer) {
  const context_lineage::LineageMap records = context_lineage::mine_context_lineage(indexer.root());
  run_pass("Failed to save lineage data: ", [&] {
    db::Transaction tx(indexer.db().pool());
    db::upsert_file_lineage(indexer.db(), records);
    tx.commit();
    log::info(kLogTarget, "Context lineage: {} files enriched", records.size());
  });
}

void coupling(const IncrementalIndexer& indexer) {
  const std::vector<db::CoChangePair> pairs = change_coupling::mine_change_coupling(indexer.root());
  run_pass("Failed to save co-change edges: ", [&] {
    db::Transaction tx(indexer.db().pool());
    db::upsert_co_change_edge(indexer.db(), pairs);
    tx.commit();
    log::info(kLogTarget, "Change coupling: {} edges stored", pairs.size());
  });
}

}  // namespace

SyncStats run_full_index_passes(const IncrementalIndexer& indexer, const std::vector<StoredFile>& stored,
                                ImportSource imports) {
  const db::GraphDb& db = indexer.db();
  SyncStats rows;
  // Each pass starts from the pages the one before it gave back: the allocator would keep the parses of the
  // store and the callables of the call scan in their threads' arenas, under all that follows.
  platform::return_freed_memory();
  {
    // The import and call passes write nearly all the edges: one transaction for all of them.
    db::Transaction tx(db.pool());
    run_pass("Import reconciliation failed: ", [&] {
      const SyncStats imported =
          imports == ImportSource::kept
              ? store_import_edges(db, symbol_resolver::SymbolResolver(indexer.root(), db), stored)
              : reconcile_imports(db, indexer.rules());
      log::debug(kLogTarget, "Reconciled {} import edges and {} folder imports", imported.edges_added,
                 imported.folder_imports_added);
      rows += imported;
    });
    uint64_t& edges = rows.edges_added;
    call_resolver::CallResolver resolver(db, indexer.root());  // the three call passes share its callables
    edges += run_pass("CallResolver failed: ", [&] { return resolver.run(); });
    edges += run_pass("Callback-registration pass failed: ",
                      [&] { return resolver.resolve_hook_wiring(indexer.root()); });
    edges += run_pass("Razor markup binding pass failed: ",
                      [&] { return resolver.resolve_razor_bindings(indexer.root()); });
    run_pass("Failed to commit the edges: ", [&] { tx.commit(); });
  }
  platform::return_freed_memory();
  run_pass("Context lineage analysis failed: ", [&] { lineage(indexer); });
  run_pass("Change coupling analysis failed: ", [&] { coupling(indexer); });
  run_pass("TF-IDF embedding generation failed: ", [&] {
    log::info(kLogTarget, "TF-IDF embeddings: {} vectors stored", rebuild_term_statistics(db));
  });
  return rows;
}

}  // namespace zarn::indexer::incremental
