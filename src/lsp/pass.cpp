#include "lsp/pass.hpp"

#include <map>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/walk.hpp"
#include "lsp/driver.hpp"
#include "lsp/index_names.hpp"
#include "lsp/servers.hpp"
#include "platform/system.hpp"
#include "utils/path_components.hpp"

namespace zarn::lsp {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::lsp";

// Each language's files in listing order, languages in the table's order.
std::map<const LspServerSpec*, std::vector<fs::path>> files_by_language(const std::vector<fs::path>& files) {
  std::map<const LspServerSpec*, std::vector<fs::path>> languages;
  for (const fs::path& file : files) {
    if (const LspServerSpec* spec = server_for_file(file)) languages[spec].push_back(file);
  }
  return languages;
}

void clear_prior_edges(const db::GraphDb& db) {
  try {
    if (const int64_t cleared = db::clear_lsp_edges(db); cleared > 0) {
      log::info(kLogTarget, "lsp: cleared {} prior LSP edge(s) before re-extract", cleared);
    }
  } catch (const Error&) {
    // The upsert replaces what it finds again; only vanished edges linger.
  }
}

size_t merge_into_graph(const db::GraphDb& db) {
  try {
    return indexer::call_resolver::CallResolver(db).integrate_lsp_edges();
  } catch (const Error&) {
    return 0;
  }
}

}  // namespace

uint64_t run_lsp_pass(const fs::path& given_root, uint64_t max_files, const db::GraphDb& db) {
  // Servers report the real paths of files; the names below the root must match them.
  const fs::path root = utils::canonical_or_self(given_root);
  const std::vector<fs::path> files = indexer::incremental::list_workspace_files(root);
  clear_prior_edges(db);
  uint64_t total = 0;
  IndexNames names(db);
  // The table's order, where the pass has no order of its own to keep: the same repository runs the same.
  for (auto& [spec, language_files] : files_by_language(files)) {
    const bool capped = max_files != 0 && language_files.size() > max_files;
    if (capped) {
      log::info(kLogTarget, "lsp[{}]: capping {} files to {}", spec->language, language_files.size(),
                max_files);
      language_files.resize(max_files);
    }
    const std::vector<db::LspEdge> edges =
        driver::run_server(root, language_files, *spec, {.names = &names, .ask_incoming = capped});
    if (!edges.empty()) total += static_cast<uint64_t>(db::upsert_lsp_edges(db, edges));
  }
  if (total == 0) return 0;
  const size_t merged = merge_into_graph(db);
  log::info(kLogTarget, "lsp: upserted {} edge(s), materialized {} into the graph", total, merged);
  return total;
}

uint64_t run_lsp_pass_if_enabled(const fs::path& root, const db::GraphDb& db) {
  if (platform::get_env("ZARN_LSP") != "auto") return 0;
  try {
    return run_lsp_pass(root, 0, db);
  } catch (const Error& e) {
    log::warn(kLogTarget, "lsp auto-index failed for {}: {}", root.string(), e.what());
    return 0;
  }
}

}  // namespace zarn::lsp
