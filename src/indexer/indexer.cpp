#include "indexer/indexer.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "config/repo_config.hpp"
#include "config/workspace.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/schema.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr std::string_view kWorkspaceFile = ".zarn/workspace.json";

// The repositories of the root's workspace file that lie strictly below the root, spelt under the root as
// given so that they compare with the walk's paths.
std::vector<fs::path> nested_repositories(const fs::path& root) {
  if (!platform::file_info(root / kWorkspaceFile)) return {};
  std::vector<fs::path> nested;
  try {
    const fs::path own = utils::canonical_or_self(root);
    for (const config::ResolvedRepo& repo : config::load_workspace(root / kWorkspaceFile).repos) {
      const fs::path path = utils::canonical_or_self(repo.repo_path);
      if (utils::same_components(path, own) || !utils::starts_with_components(path, own)) continue;
      nested.push_back(root / path.lexically_relative(own));
    }
  } catch (const Error&) {
    return {};
  }
  return nested;
}

}  // namespace

SyncStats& SyncStats::operator+=(const SyncStats& other) {
  files_processed += other.files_processed;
  files_skipped += other.files_skipped;
  files_failed += other.files_failed;
  nodes_added += other.nodes_added;
  nodes_removed += other.nodes_removed;
  edges_added += other.edges_added;
  folder_imports_added += other.folder_imports_added;
  return *this;
}

void to_json(Json& out, const SyncStats& stats) {
  out = Json{{"files_processed", stats.files_processed}, {"files_skipped", stats.files_skipped},
             {"nodes_added", stats.nodes_added},         {"nodes_removed", stats.nodes_removed},
             {"edges_added", stats.edges_added},         {"folder_imports_added", stats.folder_imports_added},
             {"duration_ms", stats.duration_ms}};
}

std::string added_text(const SyncStats& stats) {
  return fmt::format("{} nodes, {} edges, {} folder imports", stats.nodes_added, stats.edges_added,
                     stats.folder_imports_added);
}

IncrementalIndexer::IncrementalIndexer(fs::path root, std::shared_ptr<db::GraphDb> db) : db_(std::move(db)) {
  config::ZarnConfig config;
  try {
    config = config::load_repo_config(root);
  } catch (const Error& e) {
    // The defaults: no patterns, secrets filtered. Said once, or excluded files would come back unannounced.
    log::warn(kLogTarget,
              "The settings of {} could not be loaded ({}) — indexing with the default settings until "
              "it is fixed",
              root.native(), e.message());
  }
  rules_.exclude_globs = config::exclude_pattern_globset(config.exclude_patterns);
  rules_.security_filter = config::secret_path_globs(config.filter_secrets);
  rules_.excluded_paths = nested_repositories(root);
  rules_.root = std::move(root);
}

IncrementalIndexer with_excluded_paths(IncrementalIndexer indexer, std::vector<fs::path> paths) {
  indexer.rules_.excluded_paths = std::move(paths);
  return indexer;
}

IncrementalIndexer with_database(IncrementalIndexer indexer, std::shared_ptr<db::GraphDb> db) {
  indexer.db_ = std::move(db);
  return indexer;
}

IncrementalIndexer with_security_filter(IncrementalIndexer indexer,
                                        std::optional<config::SecurityFilter> filter) {
  indexer.rules_.security_filter = std::move(filter);
  return indexer;
}

std::optional<std::string> reindex_required(const db::GraphDb& db) {
  try {
    std::optional<std::string> reason = db::get_meta(db, db::kReindexRequiredKey);
    if (reason && !reason->empty()) return reason;
  } catch (const Error&) {
  }
  return std::nullopt;
}

std::string schema_rebuild_note(std::string_view reason) {
  if (reason == db::kReindexReason) return "index rebuilt: parser 3.2.0 adds doc comments and C# properties";
  if (reason == db::kUnmaskedTextsReason) return "index rebuilt: its stored texts are now masked for secrets";
  return fmt::format("index rebuilt: schema migration requested it ({})", reason);
}

}  // namespace zarn::indexer::incremental
