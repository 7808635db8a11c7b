// The daemon's health and status report: whether the index is usable, how large it is, what the model back
// end does, what zarn has saved, which agent sessions are active and which other daemons run. Only reads,
// but for pruning idle sessions from the activity table.

#include "base/json.hpp"
#include "base/time.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/repo_cache.hpp"
#include "indexer/manifest.hpp"
#include "mcp/pipeline/notes.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "platform/user.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/status/sections.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::socket_server::tools {
namespace {

std::string_view status_text(bool marker, bool manifest, int64_t total_nodes, const db::GraphDb& db) {
  if (!marker && !manifest) return "indexing";
  if (total_nodes == 0) return "empty";
  if (!db::is_healthy(db)) return "degraded";
  return marker ? "healthy" : "indexing";
}

// The primary index on disk, with the write-ahead log that holds its newest pages.
uint64_t index_bytes(const fs::path& root) {
  uint64_t total = 0;
  for (std::string_view name : {"index.db", "index.db-wal"}) {
    if (const std::optional<platform::FileInfo> info = platform::file_info(root / ".zarn" / name))
      total += info->size;
  }
  return total;
}

Json repo_cache_counts(const ConnectionState& state) {
  if (!state.repo_cache) return nullptr;
  return Json{{"open_db_count", state.repo_cache->open_aliases().size()},
              {"registered_repos", state.repo_cache->registered_count()},
              {"max_open_dbs", state.repo_cache->capacity()}};
}

}  // namespace

Json handle_index_status(const ConnectionState& state, const Json&, const std::optional<std::string>&) {
  const auto steady_now = std::chrono::steady_clock::now();
  const ServedRepo& primary = state.primary();
  const std::optional<fs::path> exe = platform::current_executable();
  Json report{{"daemon_version", indexer::incremental::kZarnVersion},
              {"engine_version", indexer::incremental::kZarnVersion},
              {"daemon_uptime_s",
               std::chrono::duration_cast<std::chrono::seconds>(steady_now - state.started_at).count()},
              {"daemon_exe", exe ? exe->string() : ""},
              {"binary_stale", false}};

  const bool marker = index_settled(state);
  status::ReposSection repos = status::repos_section(state, !marker);
  const bool manifest = utils::path_exists(primary.root / ".zarn" / indexer::incremental::kManifestFile);
  report["status"] = status_text(marker, manifest, repos.total_nodes, *primary.db);
  report["state"] = marker ? "ready" : "indexing";
  report["repos"] = std::move(repos.repos);
  report["total_nodes"] = repos.total_nodes;
  report["total_edges"] = repos.total_edges;
  report["total_folder_imports"] = repos.total_folder_imports;
  report["total_files"] = repos.total_files;
  report["cross_repo_edges"] = state.cross_repo_edges;
  status::add_index_figures(report, *primary.db, time::unix_seconds(time::SystemClock::now()));
  report["db_size_bytes"] = index_bytes(primary.root);
  report["memory_rss_bytes"] = platform::resident_bytes().value_or(0);

  report["workspace_root"] = primary.root.string();
  report["socket_path"] = utils::daemon_pipe_name(primary.root).string();
  Json served = Json::array();
  for (const ServedRepo& repo : state.repos) served.push_back(repo.alias);
  report["served_aliases"] = std::move(served);
  report["other_daemons"] = status::other_daemons(primary.root);
  status::add_model_fields(report, state, marker);
  report["repo_cache"] = repo_cache_counts(state);
  report["coverage"] = status::coverage_section(primary.root);
  const std::optional<std::string> built_by = mcp::pipeline::manifest_version_mismatch(primary.root);
  report["index_built_by"] = built_by ? Json(*built_by) : Json(nullptr);
  report["sessions"] = status::active_sessions(steady_now);
  return report;
}

}  // namespace zarn::socket_server::tools
