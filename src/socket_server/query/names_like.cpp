#include "socket_server/query/names_like.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/like.hpp"
#include "socket_server/query/keywords.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kNamesAndFilesSql =
    "SELECT name, file_path FROM nodes WHERE LOWER(name) LIKE ? ESCAPE '\\' LIMIT ?";
constexpr std::string_view kDistinctNamesSql =
    "SELECT DISTINCT name FROM nodes WHERE LOWER(name) LIKE ? ESCAPE '\\' LIMIT ?";
constexpr int64_t kClusterRows = 60;
constexpr int64_t kNamesPerStem = 4;
constexpr size_t kEnoughNames = 11;

// The file with the most names containing the stem, with its count; ties go to the first file by path.
std::optional<std::pair<std::string, int64_t>> densest_file(const db::GraphDb& db, std::string_view stem) {
  std::map<std::string, int64_t> per_file;
  try {
    auto lease = db.connection();
    auto statement = lease->prepare(kNamesAndFilesSql);
    statement.bind_all(db::like_contains(stem), kClusterRows);
    while (statement.step()) ++per_file[statement.text(1)];
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto best = std::max_element(per_file.begin(), per_file.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (best == per_file.end()) return std::nullopt;
  return *best;
}

}  // namespace

NameClusters find_names_like(const std::vector<std::string>& stems, const ConnectionState& state) {
  NameClusters clusters;
  if (state.repos.empty()) return clusters;
  const db::GraphDb& db = *state.primary().db;
  for (const std::string& stem : stems) {
    std::optional<std::pair<std::string, int64_t>> file = densest_file(db, stem);
    if (!file || file->second <= 1) continue;
    clusters.stems.push_back(stem);
    int64_t& count = clusters.file_counts[file->first];
    count = std::max(count, file->second);
  }
  return clusters;
}

std::optional<std::string> suggest_names_like(std::string_view query, const ConnectionState& state) {
  const NameClusters clusters = find_names_like(extract_keyword_stems(query), state);
  if (clusters.stems.empty() || state.repos.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& stem : clusters.stems) {
    std::vector<std::string> found;
    try {
      auto lease = state.primary().db->connection();
      auto statement = lease->prepare(kDistinctNamesSql);
      statement.bind_all(db::like_contains(stem), kNamesPerStem);
      while (statement.step()) found.push_back(statement.text(0));
    } catch (const std::exception&) {
      found.clear();
    }
    for (std::string& name : found)
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    if (names.size() > kEnoughNames) break;
  }
  if (names.empty()) return std::nullopt;
  return text::join(names, " ");
}

}  // namespace zarn::socket_server
