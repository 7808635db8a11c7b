#include "indexer/vanished_folders.hpp"

#include <set>
#include <string>

#include "base/log.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// The rows whose path lies below `folder`: from "folder/" up to "folder0", '0' following '/' in byte order,
// so that the primary key's index serves the range.
std::vector<std::string> indexed_below(const db::GraphDb& db, const std::string& folder) {
  std::vector<std::string> files;
  auto lease = db.connection();
  db::Statement rows = lease->prepare(
      "SELECT file_path FROM file_cache WHERE file_path >= ?1 AND file_path < ?2 ORDER BY file_path");
  rows.bind(1, folder + "/").bind(2, folder + "0");
  while (rows.step()) files.push_back(rows.text(0));
  return files;
}

}  // namespace

std::vector<fs::path> with_files_of_vanished_folders(const IncrementalIndexer& indexer,
                                                     std::span<const fs::path> paths) {
  std::vector<fs::path> result;
  std::set<fs::path> seen;
  auto add = [&](fs::path path) {
    if (seen.insert(path).second) result.push_back(std::move(path));
  };
  for (const fs::path& path : paths) {
    add(path);
    if (platform::file_info(path, platform::Links::no_follow) ||
        !utils::starts_with_components(path, indexer.root()) ||
        utils::same_components(path, indexer.root())) {
      continue;
    }
    const std::string folder = parser::relative_path(path, indexer.root());
    try {
      for (const std::string& relative : indexed_below(indexer.db(), folder)) add(indexer.root() / relative);
    } catch (const Error& e) {
      log::warn(kLogTarget, "Cannot list the indexed files below {}: {}", folder, e.what());
    }
  }
  return result;
}

}  // namespace zarn::indexer::incremental
