#pragma once
// The one enumeration of a repository's indexable files, and a record of what it left out: minified and
// oversized files, and files of a known type that nothing parses. The full index, import reconciliation,
// checkout sync, coverage report and reconcile with disk start from it; the per-file sync asks
// `is_walkable_file` so that it takes exactly the files a walk would list. No file's content is read.
// Runs on the calling thread; keeps no state between calls (`zarn.toml` is read afresh by every walk).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "utils/walker/build_folders.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

inline constexpr uint64_t kDefaultMaxFileSizeKb = 512;
inline constexpr size_t kUnparsedSamplesPerExtension = 25;

struct SkippedFile {
  std::string path;    // below the root, "/" separators
  std::string reason;  // "minified" or "oversized"
  uint64_t size_kb = 0;
};

struct WorkspaceWalk {
  std::vector<fs::path> files;  // the root joined with each relative path, in walk order
  uint64_t walk_errors = 0;     // unreadable folders and ignore files: no caller may take absence as deletion
  std::vector<SkippedFile> skipped;
  std::map<std::string, uint64_t> unparsed_counts;                   // by lower-case extension
  std::map<std::string, std::vector<std::string>> unparsed_samples;  // the first relative paths of each
  uint64_t max_file_size_kb = kDefaultMaxFileSizeKb;  // the cap in effect, never above the ceiling
};

// Throws "workspace root is not readable (...)" when the root cannot be listed.
WorkspaceWalk walk_workspace(const fs::path& root);
std::vector<fs::path> list_workspace_files(const fs::path& root);

// The indexable files below `folder`, a folder inside `root`, as the walk of `root` would list them, in walk
// order: none when that walk would not enter the folder. Throws when the folder cannot be listed.
std::vector<fs::path> collect_workspace_files(const fs::path& root, const fs::path& folder);

// The walker set up as the workspace walk uses it: `.gitignore` and the other git sources, `.ignore`,
// ".zarn_ignore" and ".zarnignore"; nested checkouts, backup folders and the folders under
// `UNPARSED_SKIP_SEGMENTS` and the build-output folders `build` skips pruned. The options refer to `build`.
utils::WalkOptions workspace_walk_options(const utils::BuildFolders& build);

// One of `SKIP_PATH_SEGMENTS` in "/" and `relative`, or a build-output folder that `build` skips: the root's
// own place never counts.
bool has_skip_segment(std::string_view relative, const utils::BuildFolders& build);

// A regular file (a link only to one inside the root) that the walk of `root` would reach, under no skip
// segment. Language, exclude patterns, name and size are the caller's tests.
bool is_walkable_file(const fs::path& root, const fs::path& path);

}  // namespace zarn::indexer::incremental
