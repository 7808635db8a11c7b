#pragma once
// Task constraints: what a task's text says about the working tree, checked by plain text matching.
// Protected files touched anyway, promised output files that do not exist, and changed files the task never
// mentions. No index, parser or model. Any thread; it blocks while git runs and while the tree is walked.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::verify {

namespace fs = std::filesystem;

struct SpecReport {
  std::vector<std::string> forbidden_touched;    // sorted, unique
  std::vector<std::string> artifacts_missing;    // as written in the task, sorted
  std::vector<std::string> unmentioned_changes;  // in change order

  Json to_value() const;
};

// `changed`: repository-relative paths, deleted ones included. Artifacts are looked for under `root`.
SpecReport evaluate_task_constraints(std::string_view task, const fs::path& root,
                                     const std::vector<std::string>& changed);

// Against git's change set of `root`; without one (not a repository) only missing artifacts can be found.
SpecReport check_task_constraints(std::string_view task, const fs::path& root);

// Lock files, dot files and agent tool folders: changes that never count as unmentioned.
bool is_incidental_change(std::string_view path);

// Whether the task names the changed file: its name, a stem of 5 bytes or more, a stem of 4 or more inside
// one of `tokens` (`extract_path_tokens` of the task), or a path segment of 5 bytes or more. `lower_task` is
// the task lower-cased (ASCII).
bool is_mentioned_by_task(std::string_view path, std::string_view lower_task,
                          const std::vector<std::string>& tokens);

// The path-like tokens of a text, lower-cased, in order: with a "/", or with a "." and 5 bytes or more.
std::vector<std::string> extract_path_tokens(std::string_view text);

}  // namespace zarn::verify
