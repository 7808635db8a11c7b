// The task's region of the code: the indexed files its words name (anchors), widened by two hops over call
// and import edges and strong change coupling. A changed file the task does not name is in scope when it
// lies in that region.

#include <algorithm>
#include <set>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/like.hpp"
#include "socket_server/tools/completion/completion.hpp"
#include "verify/task_constraints.hpp"
#include "verify/task_text.hpp"

namespace zarn::socket_server::tools::completion {
namespace {

constexpr size_t kAnchorsPerToken = 3;
constexpr size_t kEnoughAnchors = 10;
constexpr int kHops = 2;
constexpr size_t kExpandedPerHop = 40;
constexpr size_t kMaxRegionBeforeHop = 400;
constexpr double kMinCoupling = 0.3;
constexpr size_t kMinSlashToken = 4;
constexpr size_t kMinDottedToken = 5;

constexpr std::string_view kMentioned = "mentioned by the task";
constexpr std::string_view kConnected = "graph-connected to the task region";

// The file paths contain the token as typed: "%" and "_" in it are no wildcards.
constexpr std::string_view kAnchorQuery =
    "SELECT file_path FROM file_cache WHERE LOWER(file_path) LIKE ? ESCAPE '\\' LIMIT ?";
// The files linked to this one by a stored edge or a folder import, either way.
constexpr std::string_view kNeighbourQuery =
    "SELECT DISTINCT other.file_path FROM edges e JOIN nodes a ON e.source_id = a.id JOIN nodes other ON "
    "e.target_id = other.id WHERE a.file_path = ?1 AND other.file_path != ?1 UNION SELECT other.file_path "
    "FROM "
    "nodes a JOIN folder_imports i ON i.source_id = a.id JOIN nodes other ON other.file_path >= i.folder AND "
    "other.file_path < i.folder_end AND rtrim(other.file_path, replace(other.file_path, '/', '')) = i.folder "
    "AND +other.is_exported = 1 WHERE a.file_path = ?1 AND other.file_path != ?1 UNION SELECT DISTINCT "
    "src.file_path FROM edges e JOIN nodes tgt ON e.target_id = tgt.id JOIN nodes src ON e.source_id = "
    "src.id WHERE tgt.file_path = ?1 AND src.file_path != ?1 UNION SELECT src.file_path FROM nodes tgt JOIN "
    "folder_imports i ON i.folder = rtrim(?1, replace(?1, '/', '')) JOIN nodes src ON src.id = i.source_id "
    "WHERE tgt.file_path = ?1 AND tgt.is_exported = 1 AND src.file_path != ?1 LIMIT 300";
constexpr std::string_view kCouplingQuery =
    "SELECT file_a, file_b, coupling_score FROM co_change_edges WHERE (file_a = ?1 OR file_b = ?1) AND "
    "coupling_score >= ?2 LIMIT 100";

constexpr std::string_view kEdgePunctuation = "(),;`'\"";

std::vector<std::string> find_anchors(const db::GraphDb& db, std::string_view task) {
  std::vector<std::string> anchors;
  for (const std::string& token : scope_tokens(task)) {
    if (anchors.size() >= kEnoughAnchors) break;
    try {
      db::Lease connection = db.connection();
      db::Statement rows = connection->prepare(kAnchorQuery);
      rows.bind_all(db::like_contains(token), int64_t(kAnchorsPerToken));
      while (rows.step()) {
        std::string path = rows.text(0);
        if (std::find(anchors.begin(), anchors.end(), path) == anchors.end())
          anchors.push_back(std::move(path));
      }
    } catch (const std::exception&) {
      continue;  // a failed look-up adds nothing
    }
  }
  return anchors;
}

// The files linked to `file` by an edge either way or coupled by co-change; none when the edge query fails.
std::vector<std::string> neighbours(db::Connection& connection, const std::string& file) {
  std::vector<std::string> found;
  try {
    db::Statement rows = connection.prepare(kNeighbourQuery);
    rows.bind(1, file);
    while (rows.step()) found.push_back(rows.text(0));
  } catch (const std::exception&) {
    return {};
  }
  try {
    db::Statement rows = connection.prepare(kCouplingQuery);
    rows.bind_all(file, kMinCoupling);
    while (rows.step()) found.push_back(rows.text(0) == file ? rows.text(1) : rows.text(0));
  } catch (const std::exception&) {
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::set<std::string> task_region(const db::GraphDb& db, const std::vector<std::string>& anchors) {
  std::set<std::string> region(anchors.begin(), anchors.end());
  std::vector<std::string> frontier = anchors;
  try {
    db::Lease connection = db.connection();
    for (int hop = 0; hop < kHops && region.size() <= kMaxRegionBeforeHop; ++hop) {
      std::vector<std::string> next;
      for (size_t i = 0; i < std::min(frontier.size(), kExpandedPerHop); ++i) {
        for (std::string& file : neighbours(*connection, frontier[i])) {
          if (region.insert(file).second) next.push_back(std::move(file));
        }
      }
      frontier = std::move(next);
    }
  } catch (const std::exception&) {
    // no connection: the anchors alone
  }
  return region;
}

}  // namespace

std::vector<std::string> scope_tokens(std::string_view task) {
  std::vector<std::string> tokens;
  for (std::string_view piece : verify::split_pieces(task, "")) {
    while (!piece.empty() && kEdgePunctuation.find(piece.front()) != std::string_view::npos)
      piece.remove_prefix(1);
    while (!piece.empty() && kEdgePunctuation.find(piece.back()) != std::string_view::npos)
      piece.remove_suffix(1);
    while (!piece.empty() && (piece.back() == '.' || piece.back() == ':')) piece.remove_suffix(1);
    const bool path_like = (piece.find('/') != std::string_view::npos && piece.size() >= kMinSlashToken) ||
                           (piece.find('.') != std::string_view::npos && piece.size() >= kMinDottedToken);
    if (path_like && !piece.starts_with("http")) tokens.push_back(text::ascii_to_lower(piece));
  }
  return tokens;
}

TaskScope task_scope(const db::GraphDb& db, std::string_view task, const std::vector<std::string>& changed) {
  TaskScope scope{.anchors = find_anchors(db, task)};
  if (scope.anchors.empty()) return scope;
  const std::set<std::string> region = task_region(db, scope.anchors);
  const std::string lower = text::ascii_to_lower(task);
  const std::vector<std::string> tokens = verify::extract_path_tokens(task);
  for (const std::string& path : changed) {
    if (verify::is_incidental_change(path)) continue;
    if (verify::is_mentioned_by_task(path, lower, tokens)) {
      scope.in_scope.emplace_back(path, kMentioned);
    } else if (region.contains(path)) {
      scope.in_scope.emplace_back(path, kConnected);
    } else {
      scope.out_of_scope.push_back(path);
    }
  }
  return scope;
}

Json TaskScope::to_value() const {
  Json in = Json::array();
  for (const auto& [file, reason] : in_scope) in.push_back(Json::array({file, reason}));
  return Json{{"anchors", anchors}, {"in_scope", std::move(in)}, {"out_of_scope", out_of_scope}};
}

}  // namespace zarn::socket_server::tools::completion
