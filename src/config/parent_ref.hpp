#pragma once
// A repository of a multi-repository workspace points to that workspace in `.zarn/parent_workspace.json`, so
// that it can inherit the workspace's settings. The pointer counts only when the workspace lists the
// repository. Any thread may call; it only reads files.

#include <filesystem>
#include <optional>
#include <string>

namespace zarn::config {

namespace fs = std::filesystem;

// `.zarn/parent_workspace.json`: `workspace_config` names the workspace's `.zarn/workspace.json`, used as
// written (a relative path resolves against the current folder).
struct ParentRef {
  std::string workspace_config;
};

// Throws `Error` unless `text` is one object with exactly one string `workspace_config` (other members are
// skipped).
ParentRef parse_parent_ref(std::string_view text);

// The workspace file that `root`'s pointer names, when that workspace lists `root` and is not `root`'s own
// (as written, not made canonical). A clone can commit any pointer, so one to a workspace that does not list
// the repository names nothing. Nothing on any problem; never logs.
std::optional<fs::path> parent_workspace_file(const fs::path& root);
// The root of that workspace: two levels above `parent_workspace_file`.
std::optional<fs::path> read_parent_ref(const fs::path& root);

// The nearest workspace root above the repository root `repo_root` whose `.zarn/workspace.json` lists
// it, found without a pointer; the search ends at the next repository root up, as every upward search
// does. Nothing when none lists it: a `.zarn` above a checkout does not make it a member.
std::optional<fs::path> listing_workspace(const fs::path& repo_root);

}  // namespace zarn::config
