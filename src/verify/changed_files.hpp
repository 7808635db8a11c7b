#pragma once
// The working tree's change set as git reports it: the input of the completion check and of the task
// constraints. Any thread; it blocks while git runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zarn::verify {

namespace fs = std::filesystem;

struct ChangedFiles {
  // Repository-relative paths, "/" separated, sorted by bytes, unique: every path git reports, deleted ones
  // and the old path of a rename included, since removing a module breaks its importers as surely as
  // editing it does.
  std::vector<std::string> changed;
  std::set<std::string> untracked;  // status "??"; each is also in `changed`
  std::set<std::string> deleted;    // gone from the working tree; each is also in `changed`
  uint64_t elapsed_ms = 0;          // from just before git starts until `changed` is sorted
};

// Absent when git cannot start or fails (not a repository).
std::optional<ChangedFiles> git_changed_files(const fs::path& root);

}  // namespace zarn::verify
