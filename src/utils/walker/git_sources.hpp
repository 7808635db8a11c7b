#pragma once
// Where a work tree keeps the ignore rules that are not in its folders: the repository's `info/exclude`
// (in the common folder, shared by linked worktrees) and the user's excludes file. Any thread.

#include <filesystem>
#include <optional>

namespace zarn::utils {

namespace fs = std::filesystem;

// The repository folder that holds `info/`: `<top>/.git`, or for a `.git` file ("gitdir: ...") the folder it
// names, or that folder's `commondir` when it has one. None when `.git` can be read as neither.
std::optional<fs::path> git_common_dir(const fs::path& top);

// `core.excludesFile` as git reads it in `top` (includes, "~" and all), relative to `top` when relative;
// unset, `$XDG_CONFIG_HOME/git/ignore` or `~/.config/git/ignore`. None without a home to put it in.
std::optional<fs::path> git_excludes_file(const fs::path& top);

}  // namespace zarn::utils
