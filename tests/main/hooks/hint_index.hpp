#pragma once
// Symbols written straight into a repository's index, with the standard skeletons the hooks show, so that a
// test controls exactly how much a skeleton saves.

#include <filesystem>
#include <string>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/node_writes.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

inline void index_symbol(const std::filesystem::path& root, const std::string& key, const std::string& name,
                         uint32_t start, uint32_t end, std::string skeleton) {
  db::Node node;
  node.id = key + "#" + name;
  node.type = "function";
  node.name = name;
  node.fqn = key + "::" + name;
  node.file_path = key;
  node.start_line = start;
  node.end_line = end;
  node.skeleton_standard = std::move(skeleton);
  const auto index = db::GraphDb::open(utils::index_db_path(root));
  db::upsert_file_cache(index, key, "hash", 1);
  db::insert_nodes(index, {node});
}

// `lines` lines of "abcd", 5 bytes each with the line feed.
inline std::string lines_of_text(size_t lines) {
  std::string content;
  for (size_t i = 0; i < lines; ++i) content += "abcd\n";
  return content;
}

}  // namespace
}  // namespace zarn::main::hooks
