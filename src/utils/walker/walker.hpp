#pragma once
// The one walk of a folder tree, with ignore files read as git reads them. Everything that enumerates a
// repository's files goes through it: the index, workspace link detection, task constraints, the secret scan.
//
// Ignore files: `.gitignore` in every folder, the repository's `info/exclude` and the user's excludes file
// (`core.excludesFile`, else `$XDG_CONFIG_HOME/git/ignore`), these only inside a git repository; and the
// caller's own names in every folder, inside a repository or not. Ignore files in the folders above the root
// count too: up to the repository's top, or up to "/" outside one. A folder that a rule ignores is not
// entered, so nothing below it can be re-included, as in git. Precedence: the caller's names, the later
// first, then `.gitignore`; for one name the deeper file first; then `info/exclude`, then the excludes file.
// The root itself is never tested: it was asked for by name.
//
// The walk is depth-first, each folder's entries sorted by name as bytes, so the same tree always gives the
// same order. `.git` entries are never yielded or entered. Links are yielded, never entered; a link's
// metadata is its target's only when the target lies inside the root. No file's content is read but the
// ignore files'. Any thread may walk; a walk keeps no state beyond its call.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/fs.hpp"

namespace zarn::utils {

namespace fs = std::filesystem;

struct WalkEntry {
  std::string path;                                     // below the root, "/" separators
  fs::path full_path;                                   // the root joined with `path`
  platform::FileType type = platform::FileType::other;  // of the entry itself: a link is `symlink`
  size_t depth = 1;                                     // 1 for the root's own entries
  // Links followed. None when the entry is gone, or is a link that leads nowhere or out of the root.
  std::optional<platform::FileInfo> info;

  bool is_folder() const { return type == platform::FileType::folder; }
  std::string_view name() const { return std::string_view(path).substr(path.rfind('/') + 1); }
};

struct WalkOptions {
  bool git_ignores = true;                // `.gitignore`, `info/exclude`, the excludes file
  std::vector<std::string> ignore_files;  // more names in gitignore syntax, in rising precedence
  // True: the entry is neither yielded nor, for a folder, entered.
  std::function<bool(const WalkEntry&)> prune;
};

using WalkVisitor = std::function<void(const WalkEntry&)>;
// A folder or ignore file that could not be read; the walk goes on without it.
using WalkErrorSink = std::function<void(const Error&)>;

// Visits every entry below `root` that no rule ignores and `prune` keeps. Throws when the root cannot be
// listed; any other error goes to `on_error`.
void walk(const fs::path& root, const WalkOptions& options, const WalkVisitor& visit,
          const WalkErrorSink& on_error);

// The walk's verdict on one path without walking the tree: the entry that `walk` from `root` would yield
// for `path` (absolute, or relative to the root), or none when the path is not below the root, is missing,
// lies in or under an ignored or pruned folder, or is itself ignored or pruned. Reads the ignore files on the
// way down; unreadable ones are passed over.
std::optional<WalkEntry> walk_entry(const fs::path& root, const fs::path& path, const WalkOptions& options);

}  // namespace zarn::utils
