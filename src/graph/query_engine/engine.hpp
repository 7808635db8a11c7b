#pragma once
// The object that answers graph questions about one repository: the ranked search, the walks over its
// edges, flow paths and the impact report all run on it. It holds the repository's index handle and the
// path-prefix lists of its configuration. Shared by its callers; any thread may run operations on it at once,
// since every operation only reads and runs one index query at a time.

#include <memory>
#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::graph::query_engine {

struct QueryEngine {
  std::vector<std::string> priority_paths;    // `priority_paths` of zarn.toml, as written
  std::vector<std::string> depriority_paths;  // `depriority_paths` of zarn.toml, as written
  std::shared_ptr<const db::GraphDb> db;      // never null
};

}  // namespace zarn::graph::query_engine
