#include "socket_server/repos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/stats.hpp"
#include "db/repo_cache.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kIndexBuilding =
    "zarn daemon is up, but the initial index for this workspace is still building (0 nodes ready yet). "
    "Retry "
    "in ~30-60s — index_status reports state=\"indexing\" until it completes.";

bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool holds_a_node(const db::GraphDb& db) {
  try {
    return db::read_stats(db).node_count > 0;
  } catch (const std::exception&) {
    return false;  // an unreadable index counts as an empty one
  }
}

// ["a", "b"], each alias a JSON string.
std::string alias_list(const std::vector<std::string>& aliases) {
  std::string text = "[";
  for (const std::string& alias : aliases) {
    if (text.size() > 1) text += ", ";
    text += json::compact(Json(alias));
  }
  return text + "]";
}

}  // namespace

std::vector<std::string> answerable_aliases(const ConnectionState& state) {
  std::vector<std::string> aliases;
  for (const ServedRepo& repo : state.repos) aliases.push_back(repo.alias);
  if (!state.repo_cache) return aliases;
  for (std::string& alias : state.repo_cache->list_aliases()) {
    if (std::find(aliases.begin(), aliases.end(), alias) == aliases.end())
      aliases.push_back(std::move(alias));
  }
  return aliases;
}

std::string served_aliases(const ConnectionState& state) {
  return fmt::format("{}", fmt::join(answerable_aliases(state), ", "));
}

std::optional<ServedRepo> find_repo(const ConnectionState& state, std::string_view alias) {
  auto served = std::find_if(state.repos.begin(), state.repos.end(),
                             [&](const ServedRepo& repo) { return repo.alias == alias; });
  if (served != state.repos.end()) return *served;
  if (!state.repo_cache) return std::nullopt;
  std::shared_ptr<db::GraphDb> db = state.repo_cache->get_or_open(alias);
  if (!db) return std::nullopt;
  std::optional<db::RepoRegistration> registration = state.repo_cache->lookup(alias);
  // The registered path is the index, `<root>/.zarn/index.db`.
  fs::path root = registration ? fs::path(registration->db_path).parent_path().parent_path() : fs::path();
  return ServedRepo{std::string(alias), std::move(root), std::move(db)};
}

bool visit_repos(const ConnectionState& state, const std::function<bool(const ServedRepo&)>& visit) {
  for (const std::string& alias : answerable_aliases(state)) {
    std::optional<ServedRepo> repo;
    try {
      repo = find_repo(state, alias);
    } catch (const std::exception&) {
      continue;
    }
    if (repo && visit(*repo)) return true;
  }
  return false;
}

bool index_settled(const ConnectionState& state) {
  if (state.own_index_running) return !state.own_index_running->load();
  return !state.repos.empty() && path_exists(state.primary().root / ".zarn" / "healthy");
}

std::optional<std::string> check_index_ready(const ConnectionState& state) {
  const ServedRepo& primary = state.primary();
  fs::path zarn_dir = primary.root / ".zarn";
  if (index_settled(state) || (primary.db && holds_a_node(*primary.db)) ||
      path_exists(zarn_dir / "manifest.json")) {
    return std::nullopt;
  }
  return std::string(kIndexBuilding);
}

std::vector<ServedRepo> repo_dbs_for_filter(const ConnectionState& state,
                                            const std::optional<std::vector<std::string>>& filter) {
  std::vector<std::string> available = answerable_aliases(state);
  std::vector<ServedRepo> selected;
  for (const std::string& alias : available) {
    if (filter && std::find(filter->begin(), filter->end(), alias) == filter->end()) continue;
    if (std::optional<ServedRepo> repo = find_repo(state, alias)) selected.push_back(std::move(*repo));
  }
  if (selected.empty()) {
    throw Error::format("No matching repos for filter {}. Available: {}",
                        filter ? "Some(" + alias_list(*filter) + ")" : std::string("None"),
                        alias_list(available));
  }
  return selected;
}

std::string repo_alias_for_file(const ConnectionState& state, const std::optional<std::string>& path) {
  const std::string& primary = state.primary().alias;
  if (!path) return primary;
  for (const ServedRepo& repo : state.repos) {
    if (path_exists(repo.root / *path)) return repo.alias;
  }
  if (state.repo_cache) {
    for (const std::string& alias : state.repo_cache->list_aliases()) {
      std::optional<db::RepoRegistration> registration = state.repo_cache->lookup(alias);
      if (!registration) continue;
      fs::path root = fs::path(registration->db_path).parent_path().parent_path();
      if (!root.empty() && path_exists(root / *path)) return alias;
    }
  }
  return primary;
}

}  // namespace zarn::socket_server
