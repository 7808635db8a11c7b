#pragma once
// The command line's view of a workspace: which workspace a repository belongs to, and `zarn index` run at
// the root of a workspace, which indexes the workspace's other repositories too, each into its own index,
// and points each to the workspace in its `.zarn/parent_workspace.json` so that it inherits the workspace's
// settings. Runs on the calling thread.

#include <filesystem>
#include <optional>
#include <vector>

#include "config/workspace.hpp"
#include "indexer/indexer.hpp"

namespace zarn::multi_repo {

namespace fs = std::filesystem;

// The workspace that `root` belongs to: its own `.zarn/workspace.json`, else the parent workspace that its
// `.zarn/parent_workspace.json` names and that lists it. None when there is neither; throws when the file
// found cannot be loaded.
std::optional<config::LoadedWorkspace> find_workspace(const fs::path& root);

// The repositories of `<root>/.zarn/workspace.json` other than the root itself, compared component by
// component, in file order. Empty when there is no such file; throws when it cannot be loaded.
std::vector<config::ResolvedRepo> other_workspace_repos(const fs::path& root);

// Writes `<repo>/.zarn/parent_workspace.json` naming `workspace_file` (made absolute), unless the file
// already names a workspace that lists the repository. True when it wrote. Throws when it cannot write.
bool repair_parent_ref(const fs::path& repo, const fs::path& workspace_file);

// A full index of one of the other repositories, under its index lock. Throws the indexer's error.
indexer::incremental::SyncStats index_secondary_repo(const fs::path& repo);

}  // namespace zarn::multi_repo
