// Re-indexes one repository on demand: a full rebuild, a sync of the named files, or a sync against the
// commit the index last described. Files outside the repository are never indexed into it.

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "lsp/pass.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/path_components.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server::tools::index_incremental";

namespace incremental = indexer::incremental;

struct Target {
  std::string alias;
  fs::path root;
  std::shared_ptr<db::GraphDb> db;
};

std::optional<std::string> text_param(const Json& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string alias_list(const ConnectionState& state) {
  std::string list = "[";
  for (const ServedRepo& repo : state.repos) {
    if (list.size() > 1) list += ", ";
    list += json::compact(Json(repo.alias));
  }
  return list + "]";
}

// The served handles are shared read-only; the indexer writes through the same open database.
std::shared_ptr<db::GraphDb> writable(const std::shared_ptr<const db::GraphDb>& db) {
  return std::const_pointer_cast<db::GraphDb>(db);
}

Target target_repo(const ConnectionState& state, const std::optional<std::string>& alias) {
  if (!alias) return {state.primary().alias, state.primary().root, writable(state.primary().db)};
  std::optional<ServedRepo> repo = find_repo(state, *alias);
  if (!repo) throw Error::format("Unknown repo '{}'. Available: {}", *alias, alias_list(state));
  return {std::move(repo->alias), std::move(repo->root), writable(repo->db)};
}

// The string elements as paths below the root; others, and paths that lead outside it, are left out.
std::vector<fs::path> files_below(const Json& list, const fs::path& root) {
  const fs::path base = root.lexically_normal();
  std::vector<fs::path> files;
  for (const Json& item : list) {
    if (!item.is_string()) continue;
    const fs::path given(item.get<std::string>());
    const fs::path path = (given.is_absolute() ? given : root / given).lexically_normal();
    if (utils::starts_with_components(path, base) && !utils::same_components(path, base)) {
      files.push_back(path);
    } else {
      log::warn(kLogTarget, "Skipping {}: it lies outside {}", given.string(), root.string());
    }
  }
  return files;
}

incremental::SyncStats run_index(const Target& target, const incremental::IncrementalIndexer& indexer,
                                 const std::optional<std::string>& mode, const Json& params) {
  if (mode == "full") return incremental::full_index_locked(indexer);
  const auto files = params.is_object() ? params.find("files") : params.end();
  if (params.is_object() && files != params.end() && files->is_array()) {
    return incremental::incremental_sync_locked(indexer, files_below(*files, target.root));
  }
  try {
    incremental::checkout_sync_locked(indexer);
    return {};
  } catch (const Error& e) {
    log::warn(kLogTarget, "checkout_sync failed for {}: {} — running full index", target.alias, e.what());
    return incremental::full_index_locked(indexer);
  }
}

}  // namespace

Json handle_index_incremental(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>&) {
  const std::optional<std::string> mode = text_param(params, "mode");
  const Target target = target_repo(state, text_param(params, "repo"));
  const incremental::IncrementalIndexer indexer(target.root, target.db);
  const incremental::SyncStats stats = run_index(target, indexer, mode, params);
  const uint64_t lsp_edges = lsp::run_lsp_pass_if_enabled(target.root, *target.db);
  return Json{{"repo", target.alias},
              {"mode", mode.value_or("incremental")},
              {"files_processed", stats.files_processed},
              {"files_skipped", stats.files_skipped},
              {"nodes_added", stats.nodes_added},
              {"nodes_removed", stats.nodes_removed},
              {"edges_added", stats.edges_added},
              {"duration_ms", stats.duration_ms},
              {"lsp_edges", lsp_edges}};
}

}  // namespace zarn::socket_server::tools
