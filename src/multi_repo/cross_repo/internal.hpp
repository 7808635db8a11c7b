#pragma once
// What the link kinds share: the walk of one repository and the reading of its files.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"
#include "config/workspace.hpp"
#include "multi_repo/cross_repo_edge.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::multi_repo::cross_repo {

namespace fs = std::filesystem;

inline constexpr std::string_view kLogTarget = "zarn_core_lib::multi_repo::cross_repo";

// The regular files of the repository (a link counts as its target), in walk order: hidden entries
// included, git's ignore files, `.ignore`, `.zarn_ignore` and `.zarnignore` honoured, nested checkouts not
// entered. A folder that cannot be listed gives nothing. `skip_folder`, given a folder's path below the
// repository, keeps the walk out of it.
std::vector<utils::WalkEntry> repository_files(
    const fs::path& repo_path, const std::function<bool(std::string_view)>& skip_folder = nullptr);

// The file's text, or none when it cannot be read or is not UTF-8.
std::optional<std::string> read_text(const fs::path& path);
// The file as JSON, or none when it cannot be read or parsed. A key given twice keeps its last value.
std::optional<Json> read_json(const fs::path& path);

// A link of the workspace.
CrossRepoEdge edge(const config::LoadedWorkspace& workspace, const config::ResolvedRepo& source,
                   std::string source_fqn, const config::ResolvedRepo& target, std::string target_fqn,
                   std::string_view type, float confidence);

}  // namespace zarn::multi_repo::cross_repo
