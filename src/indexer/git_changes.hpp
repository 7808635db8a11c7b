#pragma once
// Which files differ between two commits of a repository, as the checkout sync, merge recovery and the tool
// dispatcher ask git. Revisions come from a committed manifest or from a caller, so git is told where its
// options end: a revision that starts with "-" is only ever a revision. Git writes the paths NUL-separated,
// relative to the root and with renames split into a deletion and an addition, so every changed path
// arrives exactly as it lies on disk. Runs git to completion on the calling thread; touches no index.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

// The root joined with each path of a known language that differs between `base` and HEAD, in git's order,
// including the paths the change deleted. Empty for an empty base (git is not run) and outside a git
// repository. Throws "Failed to run git diff" when git cannot start, and "git diff {base}..HEAD failed in
// {root}: {stderr}" for any other failure, such as an unknown revision.
std::vector<fs::path> paths_changed_since(const fs::path& root, std::string_view base);

// False only when git, inside a repository, knows no commit by that id: one rewritten away and collected,
// or recorded in another clone. Nothing can then be diffed from it.
bool commit_known(const fs::path& root, std::string_view commit);

// The root-relative paths ("/" separators) of a known language that differ between the two revisions,
// deleted ones included. Empty outside a git repository; other failures throw "git diff {from}..{to}
// failed in {root}: {stderr}".
std::vector<std::string> git_changed_files(const fs::path& root, std::string_view from, std::string_view to);

}  // namespace zarn::indexer::incremental
