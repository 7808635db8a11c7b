#pragma once
// `.zarn/manifest.json`: a small summary of the index beside it (the program and format that wrote it, the
// commit and time it describes, nodes and call edges per language, the totals, and every file's content
// hash), rewritten after a full index, a checkout sync and a commit finalize, and optionally staged so that
// it travels with the code. Writers hold the root's index lock; readers take none. Any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::string_view kZarnVersion = "3.2.0";
inline constexpr int kManifestSchemaVersion = 3;

// Which manifests a writer may touch. A hook must leave `git status` as it found it: a manifest git tracks
// changes only in the commit that stages it, and a hook creates none that git would list as untracked.
enum class ManifestWrite {
  untracked,  // an index or a sync: any manifest git does not track
  from_hook,  // a git hook: as `untracked`, and a missing one only where git ignores it or outside git
  staged,     // the commit that stages it: whatever git thinks of it
};

// Writes the manifest when `who` may and its content differs from the file's by more than its time, so that
// an index that did not change leaves the file as it was. Throws when the index cannot be read or the file
// cannot be written; the old manifest then stays.
void write_manifest(const IncrementalIndexer& indexer, ManifestWrite who = ManifestWrite::untracked);

// The full id of the repository's HEAD. Throws "Failed to run `git rev-parse HEAD`", "git rev-parse HEAD
// failed in {root}: {stderr}" or "git rev-parse HEAD returned no commit".
std::string git_head_commit(const fs::path& root);

}  // namespace zarn::indexer::incremental
