#pragma once
// The folders and names that every zarn process must agree on: the per-user data folder, a repository's root
// and index, a worktree's main checkout, and the daemon's socket. Nothing is cached, so a changed environment
// takes effect at the next call. Any thread may call.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zarn::utils {

namespace fs = std::filesystem;

// Stands in for the user's home folder: an absolute `ZARN_HOME` (taken as written), else `HOME`, else the
// password file. A relative `ZARN_HOME` is ignored with a warning. The per-user data lives in `<home>/.zarn`.
std::optional<fs::path> home_dir();

// The per-user application-data folder: `XDG_DATA_HOME` when absolute, else `<home>/.local/share`.
std::optional<fs::path> app_data_dir();

// `<root>/.zarn/index.db`.
fs::path index_db_path(const fs::path& root);

// A repository root: a folder that holds a `.git` of any kind (a folder, or the file of a worktree).
bool is_repo_root(const fs::path& folder);

// `start` or the nearest folder above it for which `marks` is true; none when no such folder. The walk
// never leaves the repository it starts in: it ends at the nearest repository root (which is still
// tried), else at the root folder. So what lies above a checkout, a stray `.zarn` in a shared temporary
// folder say, never decides anything for it. The walk is on the path as given: canonicalise first to
// walk the real folders.
std::optional<fs::path> nearest_folder(const fs::path& start,
                                       const std::function<bool(const fs::path&)>& marks);

// The nearest folder, from `path` itself upwards, that holds a `.git` of any kind; canonical.
// None when `path` cannot be resolved or no folder above it holds one.
std::optional<fs::path> find_repo_root(const fs::path& path);

// Whether zarn may keep files in `<root>/.zarn` without being asked to make a workspace there: `root` is a
// repository root, or its `.zarn` is already there. A command or hook that merely happens to run in some
// other folder (a home folder, a shared temporary folder) leaves it as it found it.
bool may_keep_zarn_files(const fs::path& root);

// A git worktree's main checkout, read from its `.git` file; any other folder is returned unchanged.
fs::path resolve_worktree_main_root(const fs::path& folder);

// The identity of a workspace in the daemon registry and the input of its socket name: the path's text as
// given, with invalid UTF-8 replaced. Paths differing in case are different workspaces here.
std::string path_key(const fs::path& path);

// `/tmp/zarn-<uid>`: the folder of the current user's daemon sockets. It never follows `TMPDIR`,
// `XDG_RUNTIME_DIR` or `ZARN_HOME`, which some clients strip from the daemon's environment.
fs::path daemon_socket_dir();

// `<daemon_socket_dir>/zarn-<8 hex digits>.sock` for one workspace root, hashed exactly as written: the
// daemon and every client must pass the same text.
fs::path daemon_pipe_name(const fs::path& workspace_root);

// A directory walk's entry at `depth` (the start is 0) is a nested checkout: a real folder, not a link,
// below the start, holding a `.git`.
bool has_git_dir(const fs::path& entry, size_t depth);

}  // namespace zarn::utils
