#include <algorithm>
#include <set>

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/link_reader.hpp"
#include "graph/query_engine/traversal.hpp"
#include "indexer/git_changes.hpp"
#include "platform/process.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/git.hpp"

namespace zarn::socket_server::tools {
namespace {

namespace query_engine = graph::query_engine;

constexpr uint32_t kDefaultDepth = 3;
constexpr size_t kTopDependents = 10;

struct Target {
  std::string alias;
  fs::path root;
  std::shared_ptr<const db::GraphDb> db;
};

Target target_repo(const ConnectionState& state, const std::optional<std::string>& alias) {
  if (!alias) return {state.primary().alias, state.primary().root, state.primary().db};
  std::optional<ServedRepo> repo = find_repo(state, *alias);
  if (!repo) throw Error::format("Unknown repo '{}'", *alias);
  return {std::move(repo->alias), std::move(repo->root), std::move(repo->db)};
}

// The diff names no file outside a repository, which would read as a change that touches nothing.
void require_git_repository(const fs::path& root) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"rev-parse", "--git-dir"});
  command.cwd = root;
  if (!platform::run(command).success())
    throw Error::format("pr_impact: {} is not a git repository", root.string());
}

std::vector<db::Node> nodes_of(const db::GraphDb& db, const std::string& path) {
  try {
    return db::get_nodes_by_file(db, path);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

Json handle_pr_impact(const ConnectionState& state, const Json& params, const std::optional<std::string>&) {
  const std::optional<std::string> base = text_param(params, "base");
  if (!base) throw Error("pr_impact requires 'base'");
  const std::string head = text_param(params, "head").value_or("HEAD");
  const uint32_t depth = count_param(params, "depth", kDefaultDepth);
  const Target target = target_repo(state, text_param(params, "repo"));
  require_git_repository(target.root);
  const std::vector<std::string> changed = indexer::incremental::git_changed_files(target.root, *base, head);

  std::vector<std::vector<db::Node>> changed_nodes;
  for (const std::string& path : changed) changed_nodes.push_back(nodes_of(*target.db, path));
  // One reader, holding one connection, for every walk: the symbols of a diff share most of their dependents.
  query_engine::LinkReader links(*target.db);
  std::set<std::string> seen;
  std::vector<Json> impacted;
  for (size_t file = 0; file < changed.size(); ++file) {
    const std::string& path = changed[file];
    for (const db::Node& node : changed_nodes[file]) {
      if (!seen.insert(node.fqn).second) continue;
      std::vector<query_engine::TraversalHit> hits;
      try {
        hits = query_engine::traverse(links, node, depth);
      } catch (const std::exception&) {
        continue;
      }
      if (hits.empty()) continue;
      Json top = Json::array();
      for (size_t i = 0; i < std::min(hits.size(), kTopDependents); ++i) top.push_back(hits[i].node.fqn);
      impacted.push_back(Json{{"fqn", node.fqn},
                              {"file", path},
                              {"dependents", hits.size()},
                              {"top_dependents", std::move(top)}});
    }
  }
  std::stable_sort(impacted.begin(), impacted.end(), [](const Json& a, const Json& b) {
    return a["dependents"].get<size_t>() > b["dependents"].get<size_t>();
  });
  return Json{{"repo", target.alias},
              {"base", *base},
              {"head", head},
              {"changed_files", changed.size()},
              {"impacted", std::move(impacted)}};
}

}  // namespace zarn::socket_server::tools
