#pragma once
// The two filters that keep files out of the index: the user's `exclude_patterns`, and the built-in
// secret-file filter (environment files, credentials, private keys) unless `filter_secrets` is off. Both
// match a path relative to the workspace root with "/" separators, and `*` crosses folders in both. Built
// anew by each caller; immutable afterwards, so any thread may ask them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "utils/glob.hpp"

namespace zarn::config {

namespace fs = std::filesystem;

// Each pattern, with its leading "./"s removed, both as written and, unless it starts with "**/", at any
// depth. An invalid pattern is skipped with a warning naming it. None when no pattern compiles.
std::optional<utils::GlobSet> exclude_pattern_globset(const std::vector<std::string>& patterns);

struct SecurityFilter {
  utils::GlobSet secret_globs;
  utils::GlobSet exempt_globs;  // consulted only after a secret match: examples and samples stay indexed

  bool is_excluded(const fs::path& relative) const;
};

// None when `filter_secrets` is false.
std::optional<SecurityFilter> secret_path_globs(bool filter_secrets);

}  // namespace zarn::config
