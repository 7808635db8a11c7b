#pragma once
// The indexer's own exclusions, applied to the walk's list before anything is parsed: sub-paths that other
// repositories of the workspace own, the repository's `exclude_patterns`, and the secret-file filter. A
// dropped file leaves only a debug line. Immutable once built; any thread may ask.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "config/path_filters.hpp"
#include "utils/glob.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

// The path rules an indexer carries for its root.
struct PathRules {
  fs::path root;
  std::vector<fs::path> excluded_paths;         // at or below any of them, nothing is indexed
  std::optional<utils::GlobSet> exclude_globs;  // from `exclude_patterns`
  std::optional<config::SecurityFilter> security_filter;
};

// The paths that pass, in the order given; the list itself when there is no rule at all.
std::vector<fs::path> filter_indexable_files(const PathRules& rules, std::vector<fs::path> paths);

// Whether one path passes every rule. A secret file's debug line is "SecurityFilter excluded{road}: {path}",
// so that a caller other than the walk's list can name itself (" (single-file sync)").
bool is_indexable(const PathRules& rules, const fs::path& path, std::string_view road = "");

// `exclude_patterns` matches the root-relative path (a path outside the root is matched whole).
bool is_excluded_by_patterns(const PathRules& rules, const fs::path& path);

}  // namespace zarn::indexer::incremental
