#include <algorithm>

#include "base/json.hpp"
#include "base/time.hpp"
#include "db/graph_db/stats.hpp"
#include "db/repo_cache.hpp"
#include "socket_server/tools/status/sections.hpp"

namespace zarn::socket_server::tools::status {
namespace {

// 9999-12-31T23:59:59Z, the last instant that four-digit years can write.
constexpr int64_t kLastWritableSecond = 253'402'300'799;

// `unstored`: the changed files whose sync the daemon has not stored yet, stale until it has.
Json repo_entry(std::string_view alias, const std::string& path, bool loaded, const db::IndexStats& stats,
                bool indexing = false, size_t unstored = 0) {
  return Json{{"alias", alias},
              {"path", path},
              {"loaded", loaded},
              {"node_count", stats.node_count},
              {"edge_count", stats.edge_count},
              {"folder_import_count", stats.folder_import_count},
              {"file_count", stats.file_count},
              {"stale_files", stats.stale_count + static_cast<int64_t>(unstored)},
              {"unstored_files", unstored},
              {"last_indexed_at", loaded ? last_indexed_text(stats.last_indexed_at) : ""},
              {"is_indexing", indexing},
              {"indexing_progress", nullptr},
              {"languages", Json::object()}};
}

}  // namespace

std::string last_indexed_text(int64_t unix_seconds) {
  if (unix_seconds <= 0 || unix_seconds > kLastWritableSecond) return "";
  return time::format_rfc3339_utc(time::from_unix_seconds(unix_seconds));
}

ReposSection repos_section(const ConnectionState& state, bool primary_indexing) {
  std::vector<std::string> aliases;
  if (state.repo_cache) {
    aliases = state.repo_cache->list_aliases();
  } else {
    for (const ServedRepo& repo : state.repos) aliases.push_back(repo.alias);
  }
  ReposSection section{.repos = Json::array()};
  for (const std::string& alias : aliases) {
    const auto served = std::find_if(state.repos.begin(), state.repos.end(),
                                     [&](const ServedRepo& repo) { return repo.alias == alias; });
    if (served != state.repos.end()) {
      const db::IndexStats stats = db::read_stats(*served->db);
      section.total_nodes += stats.node_count;
      section.total_edges += stats.edge_count;
      section.total_folder_imports += stats.folder_import_count;
      section.total_files += stats.file_count;
      const bool indexing = primary_indexing && served == state.repos.begin();
      section.repos.push_back(repo_entry(alias, served->root.string(), true, stats, indexing,
                                         state.unstored ? state.unstored->count_under(served->root) : 0));
    } else if (state.repo_cache) {
      const std::optional<db::RepoRegistration> registration = state.repo_cache->lookup(alias);
      section.repos.push_back(repo_entry(alias, registration ? registration->db_path : "", false, {}));
    }
  }
  return section;
}

}  // namespace zarn::socket_server::tools::status
