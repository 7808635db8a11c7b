// The repository walk and the file readers of the link detection.

#include "base/error.hpp"
#include "base/json.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"

namespace zarn::multi_repo::cross_repo {

std::vector<utils::WalkEntry> repository_files(const fs::path& repo_path,
                                               const std::function<bool(std::string_view)>& skip_folder) {
  const utils::WalkOptions options{
      .git_ignores = true,
      .ignore_files = {".ignore", ".zarn_ignore", ".zarnignore"},
      .prune = [&](const utils::WalkEntry& entry) {
        return entry.is_folder() &&
               (utils::has_git_dir(entry.full_path, entry.depth) || (skip_folder && skip_folder(entry.path)));
      }};
  std::vector<utils::WalkEntry> files;
  try {
    utils::walk(
        repo_path, options,
        [&](const utils::WalkEntry& entry) {
          if (entry.info && entry.info->is_regular()) files.push_back(entry);
        },
        [](const Error&) {});
  } catch (const Error&) {
  }
  return files;
}

std::optional<std::string> read_text(const fs::path& path) {
  try {
    return utils::read_utf8_file(path);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<Json> read_json(const fs::path& path) {
  std::optional<std::string> text = read_text(path);
  if (!text) return std::nullopt;
  return json::try_parse(*text, {.reject_duplicate_keys = false});
}

CrossRepoEdge edge(const config::LoadedWorkspace& workspace, const config::ResolvedRepo& source,
                   std::string source_fqn, const config::ResolvedRepo& target, std::string target_fqn,
                   std::string_view type, float confidence) {
  return {workspace.id,      source.alias, std::move(source_fqn), target.alias, std::move(target_fqn),
          std::string(type), confidence};
}

}  // namespace zarn::multi_repo::cross_repo
