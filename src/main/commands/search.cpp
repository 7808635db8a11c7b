#include "main/commands/search.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "main/commands/query_support.hpp"
#include "main/commands/search_matches.hpp"
#include "multi_repo/workspace_index.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::main::search";
constexpr int kNotSearched = 3;

// One repository's matches; `repo` names it when the search covers a workspace.
struct RepoMatch {
  const std::string* repo;
  SearchMatch match;
};

Json to_json(const RepoMatch& hit) {
  const SearchMatch& match = hit.match;
  Json object = {{"end_line", match.end_line}, {"file", match.file},
                 {"fqn", match.fqn},           {"kind", match.reference ? "ref" : "symbol"},
                 {"language", match.language}, {"line", match.line},
                 {"name", match.name},         {"type", match.type}};
  if (match.reference) object["in"] = match.fqn;
  if (hit.repo != nullptr) object["repo"] = *hit.repo;
  return object;
}

std::string repo_prefix(const RepoMatch& hit) {
  return hit.repo != nullptr ? fmt::format("[{}] ", *hit.repo) : std::string();
}

std::string to_text(const RepoMatch& hit) {
  const SearchMatch& match = hit.match;
  return repo_prefix(hit) +
         (match.reference ? fmt::format("{}:{}: {}  (in {})\n", match.file, match.line, match.text, match.fqn)
                          : fmt::format("{}:{}: {} {}\n", match.file, match.line, match.type, match.fqn));
}

// Keeps the first `limit` entries (0 keeps all) and tells standard error how many it left out.
template <typename T>
void cap(std::vector<T>& entries, uint64_t limit, std::string_view what) {
  if (limit == 0 || entries.size() <= limit) return;
  write_out(stderr,
            fmt::format("zarn: {} more {} not shown (--limit {})\n", entries.size() - limit, what, limit));
  entries.resize(limit);
}

// Each file once, in the order of its first match: a path, or in a workspace an object with its repository.
void print_files(const std::vector<RepoMatch>& matches, const Search& command) {
  std::vector<const RepoMatch*> files;
  std::set<std::pair<const std::string*, std::string_view>> seen;
  for (const RepoMatch& hit : matches) {
    if (seen.emplace(hit.repo, hit.match.file).second) files.push_back(&hit);
  }
  cap(files, command.limit, "file(s)");
  if (command.json) {
    Json array = Json::array();
    for (const RepoMatch* hit : files) {
      array.push_back(hit->repo == nullptr ? Json(hit->match.file)
                                           : Json{{"file", hit->match.file}, {"repo", *hit->repo}});
    }
    write_out(stdout, json::pretty(array));
    return;
  }
  std::string out;
  for (const RepoMatch* hit : files) out += repo_prefix(*hit) + hit->match.file + "\n";
  write_out(stdout, out);
}

struct Scope {
  std::vector<config::ResolvedRepo> repos;
  bool workspace = false;  // the hits name their repositories
};

// Every repository of the workspace that the working root belongs to, in the workspace's order; the root
// itself first when it has an index and the workspace does not list it. The root alone outside a workspace.
Scope search_scope(const fs::path& root) {
  std::optional<config::LoadedWorkspace> workspace;
  try {
    workspace = multi_repo::find_workspace(root);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Searching {} alone: its workspace cannot be loaded: {}", root.string(), e.what());
  }
  const config::ResolvedRepo alone{
      root.filename().string(), root, utils::index_db_path(root), {}, "provider"};
  if (!workspace || workspace->repos.empty()) return {{alone}, false};
  Scope scope{{}, true};
  const bool listed = std::any_of(workspace->repos.begin(), workspace->repos.end(), [&](const auto& repo) {
    return utils::same_components(repo.repo_path, root);
  });
  if (!listed && utils::path_exists(alone.index_db_path)) scope.repos.push_back(alone);
  scope.repos.insert(scope.repos.end(), workspace->repos.begin(), workspace->repos.end());
  return scope;
}

}  // namespace

int search(const Search& command) {
  const Scope scope = search_scope(working_root());
  std::vector<RepoMatch> matches;
  bool all_searched = true;
  for (const config::ResolvedRepo& repo : scope.repos) {
    const auto index = open_existing_index(repo.repo_path);
    if (!index) {
      write_out(stderr, fmt::format("NOT SEARCHED (no index): {}\n", repo.repo_path.string()));
      all_searched = false;
      continue;
    }
    for (SearchMatch& match : find_search_matches(*index, command.query, command.substring)) {
      matches.push_back({scope.workspace ? &repo.alias : nullptr, std::move(match)});
    }
  }
  // Missing a repository and finding nothing elsewhere prints no answer, as a repository without an index.
  if (!all_searched && matches.empty()) return kNotSearched;
  if (command.files_only) {
    print_files(matches, command);
  } else {
    cap(matches, command.limit, "match(es)");
    if (command.json) {
      Json array = Json::array();
      for (const RepoMatch& hit : matches) array.push_back(to_json(hit));
      write_out(stdout, json::pretty(array));
    } else {
      std::string out;
      for (const RepoMatch& hit : matches) out += to_text(hit);
      write_out(stdout, out);
    }
  }
  return all_searched ? 0 : kNotSearched;
}

}  // namespace zarn::main::commands
