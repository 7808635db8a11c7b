#pragma once
// Path arithmetic by whole components. `std::filesystem` tells "/a/b/" from "/a/b" and makes "/" its own
// parent; these helpers do neither. Pure functions (the canonical form reads the file system); any thread.

#include <filesystem>
#include <optional>

namespace zarn::utils {

namespace fs = std::filesystem;

// The path less its last component; none for a root, an empty path or a lone name.
std::optional<fs::path> parent_of(const fs::path& path);

// Equal component by component: a trailing separator and repeated separators do not count.
bool same_components(const fs::path& a, const fs::path& b);

// `prefix` is `path` or one of its ancestors, compared component by component.
bool starts_with_components(const fs::path& path, const fs::path& prefix);

// Links resolved and made absolute; the path unchanged when that fails (for instance when it does not exist).
fs::path canonical_or_self(const fs::path& path);

// Something is there whose metadata can be read; a link counts by its target.
bool path_exists(const fs::path& path);

}  // namespace zarn::utils
