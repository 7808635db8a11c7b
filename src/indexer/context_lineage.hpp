#pragma once
// How often each file changed in the recent git history, its churn against the busiest file, and who
// changed it last and when. The full index and the checkout sync store it (`db::upsert_file_lineage`); the
// ranked search reads the churn back. Blocks while git runs; any thread.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/graph_db/lineage.hpp"
#include "indexer/git_history.hpp"

namespace zarn::indexer::context_lineage {

namespace fs = std::filesystem;
using FileLineage = db::LineageRecord;
using LineageMap = std::unordered_map<std::string, FileLineage>;

// One record a path ("\" read as "/"), keyed by it: the commits that touched it, churn = that count over the
// largest count, and the author name and author time of the newest of them (time 0 when not a number).
// `commits` as `read_git_log` gives them for the fields %H, %an and %at, newest first.
LineageMap lineage_of(const std::vector<GitLogCommit>& commits);

// `lineage_of` the newest 500 non-merge commits. Empty outside a repository and when git fails (at debug);
// throws "Failed to run git log for lineage" when git cannot be started.
LineageMap mine_context_lineage(const fs::path& root);

}  // namespace zarn::indexer::context_lineage
