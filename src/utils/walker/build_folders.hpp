#pragma once
// Folders named like a build's output. "build", "obj", "target" and "coverage" are almost always output that
// nobody commits, but the same names are ordinary source packages too (a Go `go/build` or `cmd/internal/obj`,
// a Java `build` package, a project's `src/build/` scripts). One rule for every walk, the watcher's included:
// such a folder is entered when git's index tracks a file below it, and skipped otherwise, so that what is
// indexed is also watched. Outside a git checkout they are all skipped, as they always were. Dependency
// folders are not asked about here: they stay skipped whatever git tracks.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zarn::utils {

namespace fs = std::filesystem;

inline constexpr std::string_view BUILD_OUTPUT_NAMES[] = {"build", "obj", "target", "coverage"};

bool is_build_output_name(std::string_view name);

// The tracked build-output folders below one root, read from git's index the first time a question needs
// them (one `git ls-files` for the life of the object; never when no path holds such a name). One thread.
class BuildFolders {
public:
  explicit BuildFolders(fs::path root) : root_(std::move(root)) {}

  const fs::path& root() const { return root_; }

  // Whether some folder of `relative` ("/" separators, below the root; a file's own name is not a folder
  // unless the path ends in "/") is a build-output folder that git does not track.
  bool skips(std::string_view relative) const;

private:
  const std::set<std::string>& tracked() const;

  fs::path root_;
  mutable std::optional<std::set<std::string>> tracked_;
};

}  // namespace zarn::utils
