#include "config/parent_ref.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "config/workspace.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {

ParentRef parse_parent_ref(std::string_view text) {
  Json json = json::parse(text);
  if (!json.is_object()) throw Error("invalid type: expected struct ParentRef");
  const Json& path = json::required(json, "workspace_config");
  if (!path.is_string()) throw Error("invalid type for `workspace_config`: expected a string");
  return {path.get<std::string>()};
}

std::optional<fs::path> read_parent_ref(const fs::path& root) {
  try {
    ParentRef ref = parse_parent_ref(utils::read_utf8_file(root / ".zarn" / "parent_workspace.json"));
    const fs::path config_path = ref.workspace_config;
    if (!utils::path_exists(config_path)) return std::nullopt;
    std::optional<fs::path> zarn_dir = utils::parent_of(config_path);
    std::optional<fs::path> candidate = zarn_dir ? utils::parent_of(*zarn_dir) : std::nullopt;
    if (!candidate) return std::nullopt;
    const fs::path own = utils::canonical_or_self(root);
    if (utils::same_components(utils::canonical_or_self(*candidate), own)) return std::nullopt;
    for (const ResolvedRepo& repo : load_workspace(config_path).repos) {
      if (utils::same_components(utils::canonical_or_self(repo.repo_path), own)) return candidate;
    }
  } catch (const Error&) {
  }
  return std::nullopt;
}

}  // namespace zarn::config
