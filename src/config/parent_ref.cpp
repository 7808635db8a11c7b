#include "config/parent_ref.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "config/workspace.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::config {
namespace {

// Whether the workspace file lists the folder `own` (canonical) among its repositories.
bool lists(const fs::path& config_path, const fs::path& own) {
  for (const ResolvedRepo& repo : load_workspace(config_path).repos) {
    if (utils::same_components(utils::canonical_or_self(repo.repo_path), own)) return true;
  }
  return false;
}

}  // namespace

ParentRef parse_parent_ref(std::string_view text) {
  Json json = json::parse(text);
  if (!json.is_object()) throw Error("invalid type: expected struct ParentRef");
  const Json& path = json::required(json, "workspace_config");
  if (!path.is_string()) throw Error("invalid type for `workspace_config`: expected a string");
  return {path.get<std::string>()};
}

std::optional<fs::path> parent_workspace_file(const fs::path& root) {
  try {
    ParentRef ref = parse_parent_ref(utils::read_utf8_file(utils::zarn_file(root, "parent_workspace.json")));
    const fs::path config_path = ref.workspace_config;
    if (!utils::path_exists(config_path)) return std::nullopt;
    std::optional<fs::path> zarn_dir = utils::parent_of(config_path);
    std::optional<fs::path> candidate = zarn_dir ? utils::parent_of(*zarn_dir) : std::nullopt;
    if (!candidate) return std::nullopt;
    const fs::path own = utils::canonical_or_self(root);
    if (utils::same_components(utils::canonical_or_self(*candidate), own)) return std::nullopt;
    if (lists(config_path, own)) return config_path;
  } catch (const Error&) {
  }
  return std::nullopt;
}

std::optional<fs::path> read_parent_ref(const fs::path& root) {
  const std::optional<fs::path> config_path = parent_workspace_file(root);
  if (!config_path) return std::nullopt;
  return utils::parent_of(*utils::parent_of(*config_path));
}

std::optional<fs::path> listing_workspace(const fs::path& repo_root) {
  const fs::path own = utils::canonical_or_self(repo_root);
  const std::optional<fs::path> above = utils::parent_of(own);
  if (!above) return std::nullopt;
  return utils::nearest_folder(*above, [&](const fs::path& folder) {
    const fs::path config_path = folder / ".zarn" / "workspace.json";
    try {
      return utils::path_exists(config_path) && lists(config_path, own);
    } catch (const Error&) {
      return false;  // an unreadable workspace file lists nobody
    }
  });
}

}  // namespace zarn::config
