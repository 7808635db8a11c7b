#pragma once
// Keeps zarn's section in four git hooks of a repository (pre-commit, post-merge, post-checkout,
// post-rewrite), so that the index follows commits, merges, checkouts, rebases and amends at once instead of
// at the daemon's next reconcile. The section sits between markers inside whatever else the hook does, and
// the user's own text is never lost.
// Installing also writes `.zarn/.gitattributes` and keeps `.zarn/.gitignore`.
//
// The hook files are the only state, and every write replaces a whole file, so two installers at once (the
// daemon's start-up and `hooks install`) leave one complete version. Any thread; calls block on files.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::git::hook_installer {

namespace fs = std::filesystem;

struct HookPaths {
  fs::path repo_root;  // as passed in
  fs::path hooks_dir;  // `hooks` in the repository's common git folder
};

// Asks git for the repository's common folder, so that a linked worktree or a submodule (whose `.git` is a
// file) gets the hooks git runs for it: those of the repository it belongs to. `core.hooksPath` is left out
// on purpose (see `custom_hooks_path`). When git cannot tell, `<repo_root>/.git/hooks`.
HookPaths hook_paths(const fs::path& repo_root);

// Writes the files under `.zarn`, then the hooks, so that the index is kept out of git even when the hooks
// cannot be written. Stops at the first failure, keeping what was written; throws `Error`. A hook that is not
// a shell script, or is a symbolic link, is left alone with a warning.
void install_hooks(const HookPaths& paths);

// Takes zarn's section out of each hook, deleting a hook that keeps nothing else. Throws `Error`.
void uninstall_hooks(const fs::path& hooks_dir);

struct HookState {
  std::string_view name;
  bool installed = false;  // the hook is readable text that mentions "zarn"
  bool operator==(const HookState&) const = default;
};
// The three hooks in their fixed order. Never fails: an unreadable hook is not installed.
std::array<HookState, 4> hook_status(const fs::path& hooks_dir);

// The shell functions every managed section opens with. `executable` (our own program) is written in as a
// last resort only when it can stand inside double quotes as it is.
std::string render_hook_preamble(const std::optional<fs::path>& executable);

// The folder git is configured to run hooks from (`core.hooksPath`) when it is not the one `hook_paths`
// gives; relative settings are joined to the root. None when unset, or when git cannot tell.
std::optional<fs::path> custom_hooks_path(const fs::path& repo_root);

}  // namespace zarn::git::hook_installer
