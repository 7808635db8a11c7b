#pragma once
// The settings of one file watcher: the paths it drops, the folders it never watches, and how it debounces.
// The record is fixed when the watcher starts; later edits of the configuration or of the ignore files reach
// only a watcher started after them. Built on any thread; read-only and shared once the watcher runs.
//
// Ignore patterns are globs over the path relative to the watched root, "/" separated: `*` crosses folders,
// `**` must be a whole component, and the whole path must match.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "config/repo_config.hpp"
#include "utils/glob.hpp"

namespace zarn::indexer::watcher {

namespace fs = std::filesystem;

inline constexpr std::string_view kDefaultIgnorePatterns[] = {
    "**/node_modules/**", "**/.git/**",  "**/target/**",      "**/.zarn/**",
    "**/dist/**",         "**/.next/**", "**/__pycache__/**", "**/*.pyc",
};

// Throws `Error` "Pattern syntax error near position <byte>: <reason>".
utils::Glob compile_ignore_pattern(std::string_view text);

struct WatcherConfig {
  WatcherConfig();

  std::vector<utils::Glob> ignore_patterns;  // the defaults, then what the ignore files add
  std::vector<fs::path> excluded_dirs;       // neither watched nor entered, with all below them
  uint64_t debounce_single_ms = 80;          // quiet time after which a changed path is ready
  uint64_t debounce_batch_ms = 2000;         // carried for the configuration's sake; nothing uses it
  size_t batch_threshold = 10;               // more ready or pending paths than this go as a batch

  // `relative` is below the root with "/" separators.
  bool ignores(std::string_view relative) const;
};

// Appends the patterns of `<root>/.gitignore`. Never fails: a missing or non-UTF-8 file adds nothing, and
// a line that does not compile is dropped.
WatcherConfig with_gitignore(WatcherConfig config, const fs::path& root);
// Appends the patterns of `<root>/.zarn_ignore`, then of `<root>/.zarnignore`. Never fails: a line that does
// not compile is dropped with a warning.
WatcherConfig with_zarnignore(WatcherConfig config, const fs::path& root);

// The watcher of a repository that a daemon serves: its own settings from `zarn.toml` when given (the
// primary's), the folders of other repositories inside it excluded, and its ignore files read.
WatcherConfig repository_watcher_config(const fs::path& root, const config::ZarnConfig* settings,
                                        std::vector<fs::path> excluded_dirs);

}  // namespace zarn::indexer::watcher
