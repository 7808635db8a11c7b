#pragma once
// Indexes every repository of a workspace, a bounded number at a time, and keeps each one's state in the
// registry, so that a run that was stopped or killed resumes where it was: a later run skips the
// repositories left "done" and redoes the others. Each indexed repository also gets routing terms, its most
// telling symbol names, with which a sharded deployment sends a query to the shard that holds it. Runs on
// the calling thread, with one worker thread per repository being indexed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/sqlite/pool.hpp"

namespace zarn::multi_repo {

namespace fs = std::filesystem;

inline constexpr uint64_t kDefaultBulkConcurrency = 4;
inline constexpr size_t kMaxRoutingTerms = 200;

struct BulkIndexCounts {
  uint64_t indexed = 0;
  uint64_t skipped = 0;  // already done
  uint64_t failed = 0;

  bool operator==(const BulkIndexCounts&) const = default;
};

// What one repository's worker needs.
struct BulkIndexTask {
  std::string workspace_id;
  std::string alias;
  fs::path repo_path;
  fs::path index_db_path;
  unsigned processors = 1;  // this repository's share of the machine
};

// Throws when the registry cannot be opened or `<root>/.zarn/workspace.json` cannot be loaded; a
// repository that fails is counted, never thrown. `concurrency` 0 counts as 1. Each repository's indexer
// parallelises over its share of the processors: the machine's count divided by `concurrency`, at least 1.
BulkIndexCounts run_bulk_index(const fs::path& root, uint64_t concurrency, bool force);

// One repository: "indexing", then up to two attempts half a second apart, then "done" with its routing
// terms or "failed". True when it ended "done". Never throws; failures are logged and recorded.
bool run_bulk_index_repo(db::Pool& registry, const BulkIndexTask& task);

// A full index of the repository under its index lock, then its routing terms: up to 200 distinct names of
// 3 or more characters outside tests, exported ones first, then by name. Throws when the index cannot be
// opened or built; a failed term query gives no terms.
std::vector<std::string> index_repo_for_routing(const fs::path& index_db_path, const fs::path& repo_path);

}  // namespace zarn::multi_repo
