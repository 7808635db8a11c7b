#pragma once
// Pairs of source files that tend to change in the same commits, mined from the recent git history. The
// full index and the checkout sync store them (`db::upsert_co_change_edge`); the ranked search and the
// capsules read a file's partners back. Blocks while git runs; any thread.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "db/graph_db/lineage.hpp"
#include "indexer/git_history.hpp"

namespace zarn::indexer::change_coupling {

namespace fs = std::filesystem;
using db::CoChangePair;

inline constexpr uint64_t kMinSharedCommits = 3;
inline constexpr double kMinCouplingScore = 0.3;
// Pairs grow with the square of a commit's size: larger commits count for their files but add no pair.
inline constexpr size_t kMaxFilesForPairs = 50;

// Whether a path takes part: its extension, in any case, is one of the source kinds we couple.
bool is_coupled_source(std::string_view path);

// Pairs (the byte-wise smaller path first) that changed together in at least `kMinSharedCommits` commits
// of 2 to `kMaxFilesForPairs` source files, scored by those commits over the busier file's commits and kept
// from `kMinCouplingScore`; highest score first, then by paths. `commits` as `read_git_log` gives them.
std::vector<CoChangePair> couple(const std::vector<GitLogCommit>& commits);

// `couple` over the newest 500 non-merge commits. Empty outside a repository and when git fails (at debug);
// throws "Failed to run git log for change coupling" when git cannot be started.
std::vector<CoChangePair> mine_change_coupling(const fs::path& root);

}  // namespace zarn::indexer::change_coupling
