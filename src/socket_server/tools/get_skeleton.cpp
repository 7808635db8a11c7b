#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/fqn.hpp"
#include "parser/detail_level.hpp"
#include "parser/skeleton.hpp"
#include "platform/fs.hpp"
#include "socket_server/query/keywords.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

namespace skeleton = parser::skeleton;

struct FileRequest {
  std::string path;
  std::optional<std::string> repo;
};

// A path text, or {"path", "repo"?}; the whole list is dropped when one element is neither.
std::vector<FileRequest> file_requests(const Json& params) {
  if (!params.is_object() || !params.contains("files") || !params["files"].is_array()) return {};
  std::vector<FileRequest> requests;
  for (const Json& file : params["files"]) {
    if (file.is_string()) {
      requests.push_back({file.get<std::string>(), std::nullopt});
      continue;
    }
    std::optional<std::string> path = text_param(file, "path");
    const bool repo_ok =
        !file.is_object() || !file.contains("repo") || file["repo"].is_null() || file["repo"].is_string();
    if (!path || !repo_ok) return {};
    requests.push_back({std::move(*path), text_param(file, "repo")});
  }
  return requests;
}

// The "repo" text, else a text first element of "repos".
std::optional<std::string> default_repo(const Json& params) {
  if (std::optional<std::string> repo = text_param(params, "repo")) return repo;
  if (params.is_object() && params.contains("repos") && params["repos"].is_array() &&
      !params["repos"].empty() && params["repos"][0].is_string())
    return params["repos"][0].get<std::string>();
  return std::nullopt;
}

// The path relative to the repository when it is written under the repository's root.
std::string lookup_path(std::string_view path, const ServedRepo& repo) {
  std::string p = text::replace_all(path, "\\", "/");
  if (!path_matches_ci(path, repo.root)) return p;
  std::string root = text::replace_all(text::to_valid_utf8(repo.root.string()), "\\", "/");
  while (root.ends_with('/')) root.pop_back();
  std::string rest = p.substr(root.size());
  if (rest.starts_with('/')) rest.erase(0, 1);
  return rest;
}

std::vector<db::Node> nodes_in(const ServedRepo& repo, std::string_view path) {
  return db::get_nodes_by_file(*repo.db, lookup_path(path, repo));
}

// The answerable repository whose root an absolute path is written under, the innermost when roots nest (a
// workspace member inside the primary repository's folder).
std::optional<ServedRepo> repo_holding(const ConnectionState& state, std::string_view path) {
  std::optional<ServedRepo> holder;
  if (!std::filesystem::path(path).is_absolute()) return holder;
  visit_repos(state, [&](const ServedRepo& repo) {
    if (path_matches_ci(path, repo.root) &&
        (!holder || repo.root.native().size() > holder->root.native().size()))
      holder = repo;
    return false;
  });
  return holder;
}

// A named repository answers alone, and so does the innermost one whose root the path is written under; else
// the first answerable repository that holds the path, the primary first.
std::vector<db::Node> file_nodes(const ConnectionState& state, const FileRequest& request) {
  if (request.repo) {
    const std::optional<ServedRepo> repo = find_repo(state, *request.repo);
    if (!repo) {
      throw Error::format(
          "get_skeleton: repo alias '{}' is not served by this daemon (serving: [{}]). The MCP session "
          "likely "
          "targeted the wrong workspace — check for a global ZARN_WORKSPACE env var pinning all agent "
          "sessions to one repo. Run `zarn daemons` to see which workspace each daemon serves.",
          *request.repo, served_aliases(state));
    }
    return nodes_in(*repo, request.path);
  }
  if (const std::optional<ServedRepo> holder = repo_holding(state, request.path))
    return nodes_in(*holder, request.path);
  std::vector<db::Node> nodes;
  visit_repos(state, [&](const ServedRepo& repo) {
    nodes = nodes_in(repo, request.path);
    return !nodes.empty();
  });
  return nodes;
}

// The member path of an fqn, after its file: "a.py::Cls::m" gives "Cls::m".
std::string_view member_of(std::string_view fqn) {
  const size_t separator = fqn.find("::");
  return separator == std::string_view::npos ? std::string_view() : fqn.substr(separator + 2);
}

// A path, or "<file>::<member path>" as the pivot markers write it: then the symbol of that member path in
// the file, else those of its last name.
std::vector<db::Node> requested_nodes(const ConnectionState& state, const FileRequest& request) {
  const size_t separator = request.path.find("::");
  if (separator == std::string::npos) return file_nodes(state, request);
  std::vector<db::Node> nodes = file_nodes(state, {request.path.substr(0, separator), request.repo});
  const std::string member(member_of(graph::normalize_fqn(request.path)));
  std::vector<db::Node> exact;
  std::ranges::copy_if(nodes, std::back_inserter(exact),
                       [&](const db::Node& node) { return member_of(node.fqn) == member; });
  if (!exact.empty()) return exact;
  const size_t last = member.rfind("::");
  const std::string_view name =
      last == std::string::npos ? std::string_view(member) : std::string_view(member).substr(last + 2);
  std::erase_if(nodes, [&](const db::Node& node) { return node.name != name; });
  return nodes;
}

Json skeleton_entry(const db::Node& node, skeleton::DetailLevel level) {
  skeleton::SkeletonView view = skeleton::node_skeleton(node, level, "REQUESTED");
  const float pct = view.token_reduction_pct;
  return Json{{"file_path", node.file_path},
              {"node", node.name},
              {"fqn", node.fqn},
              {"skeleton", std::move(view.skeleton)},
              {"token_reduction_pct", std::isfinite(pct) ? Json(std::stod(fmt::format("{}", pct))) : Json()}};
}

}  // namespace

Json handle_get_skeleton(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>&) {
  std::vector<FileRequest> requests = file_requests(params);
  const std::optional<std::string> fallback_repo = default_repo(params);
  const skeleton::DetailLevel level =
      skeleton::parse_detail_level(text_param(params, "detail").value_or("standard"));
  Json out = Json::array();
  for (FileRequest& request : requests) {
    if (!request.repo) request.repo = fallback_repo;
    for (const db::Node& node : requested_nodes(state, request)) out.push_back(skeleton_entry(node, level));
  }
  if (out.empty() && !index_settled(state)) {
    throw Error(
        "get_skeleton: the index is (re)building for this workspace, so results are incomplete right now. "
        "Retry once `zarn daemon-cmd status` reports `running` (not `starting`).");
  }
  return out;
}

}  // namespace zarn::socket_server::tools
