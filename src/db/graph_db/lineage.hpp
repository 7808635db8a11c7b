#pragma once
// The signals mined from git history: per-file lineage (churn) and pairs of files that change together. The
// records live here, below the miners that produce them, since the index stores them. Any thread; writers
// join the calling thread's open `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

struct LineageRecord {
  std::string file_path;
  int64_t commit_count = 0;
  double churn_score = 0.0;
  std::string last_author;
  int64_t last_commit_ts = 0;
};

struct CoChangePair {
  std::string file_a;
  std::string file_b;
  double coupling_score = 0.0;
  int64_t shared_commits = 0;
};

struct CoupledFile {
  std::string file_path;
  double coupling_score;
};

std::optional<double> get_churn_score(const GraphDb& db, std::string_view file_path);
// The files that change with this one, from either side of a pair, highest score first; at most 20.
std::vector<CoupledFile> get_coupled_files(const GraphDb& db, std::string_view file_path);
// One row a record (its own path, not the key), stamped now, each its own statement: the first failure is
// thrown and the rows before it stay. Returns the rows written.
int64_t upsert_file_lineage(const GraphDb& db, const std::unordered_map<std::string, LineageRecord>& records);
// The same for pairs, stored in the direction given.
int64_t upsert_co_change_edge(const GraphDb& db, const std::vector<CoChangePair>& pairs);

}  // namespace zarn::db
