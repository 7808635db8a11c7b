// Which folder an MCP server serves, and whether that folder is a workspace at all.

#include <system_error>

#include "base/error.hpp"
#include "config/parent_ref.hpp"
#include "main/commands/mcp.hpp"
#include "platform/system.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

bool holds_index(const fs::path& folder) {
  return utils::path_exists(folder / ".zarn" / "manifest.json") ||
         utils::path_exists(utils::index_db_path(folder));
}

std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool is_home(const fs::path& folder) {
  std::optional<fs::path> home = utils::home_dir();
  if (!home) return false;
  return folder == resolved(*home).value_or(*home);
}

std::optional<fs::path> from_environment() {
  std::optional<std::string> value = platform::get_env("ZARN_WORKSPACE");
  if (!value) value = platform::get_env("CLAUDE_PROJECT_DIR");
  if (!value) return std::nullopt;
  std::error_code error;
  if (!fs::is_directory(*value, error)) return std::nullopt;
  return resolved(*value).value_or(fs::path(*value));
}

}  // namespace

fs::path resolve_mcp_workspace(const std::optional<fs::path>& workspace) {
  if (workspace) {
    std::error_code error;
    fs::path root = fs::canonical(*workspace, error);
    if (error) throw Error(error.message()).context("Cannot resolve workspace path");
    return root;
  }
  if (std::optional<fs::path> root = from_environment()) return *root;
  std::error_code error;
  const fs::path working = fs::current_path(error);
  const std::optional<fs::path> start = resolved(working);
  if (!start) return working;
  if (auto root = utils::nearest_folder(*start, holds_index)) return *root;
  const auto holds_zarn_folder = [](const fs::path& f) {
    return utils::path_exists(f / ".zarn") && !is_home(f);
  };
  if (auto root = utils::nearest_folder(*start, holds_zarn_folder)) return *root;
  // Both walks end at the repository's root: above it, only a workspace that lists it may serve it.
  std::optional<fs::path> repo = utils::find_repo_root(*start);
  if (!repo) return *start;
  return config::listing_workspace(*repo).value_or(*repo);
}

bool is_zarn_workspace(const fs::path& root) {
  if (!utils::path_exists(root / ".zarn")) return false;
  return holds_index(root) || !is_home(root);
}

}  // namespace zarn::main::commands
