#include "daemon/startup.hpp"

#include <fmt/core.h>

#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/parent_ref.hpp"
#include "config/workspace.hpp"
#include "git/hook_installer.hpp"
#include "protocol/client.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

// The parent workspace's root and endpoint when it lists `root` and its daemon answers.
std::optional<std::pair<fs::path, fs::path>> parent_daemon(const fs::path& root) {
  std::optional<fs::path> listed_by = config::read_parent_ref(root);
  if (!listed_by) return std::nullopt;
  const fs::path parent = utils::canonical_or_self(*listed_by);
  const fs::path endpoint = utils::daemon_pipe_name(parent);
  if (!protocol::daemon_reachable(endpoint)) return std::nullopt;
  return std::pair{parent, endpoint};
}

}  // namespace

DaemonWorkspace resolve_workspace(const fs::path& workspace, const std::optional<fs::path>& socket) {
  std::error_code ec;
  fs::path root = fs::canonical(workspace, ec);
  if (ec) throw Error(ec.message()).context("Cannot canonicalize workspace path");
  utils::open_zarn_dir(root, platform::Create::yes);  // before anything is read from it
  DaemonWorkspace result{.root = root,
                         .config = config::load_repo_config(root),
                         .zarn_dir = root / ".zarn",
                         .endpoint = socket ? *socket : utils::daemon_pipe_name(root),
                         .db_path = utils::index_db_path(root)};
  return result;
}

std::optional<std::string> served_elsewhere(const DaemonWorkspace& workspace) {
  if (auto parent = parent_daemon(workspace.root)) {
    return fmt::format(
        "{} is a connected repo of workspace {} whose daemon already serves it (socket {}) — exiting instead "
        "of starting a conflicting child daemon",
        workspace.root.string(), parent->first.string(), parent->second.string());
  }
  if (protocol::daemon_reachable(workspace.endpoint)) {
    return fmt::format("zarn daemon already serving {} via {} — exiting instead of starting a duplicate",
                       workspace.root.string(), workspace.endpoint.string());
  }
  return std::nullopt;
}

std::vector<fs::path> nested_repo_paths(const fs::path& root) {
  const fs::path config_path = root / ".zarn" / "workspace.json";
  if (!utils::path_exists(config_path)) return {};
  std::vector<fs::path> paths;
  try {
    for (const config::ResolvedRepo& repo : config::load_workspace(config_path).repos) {
      if (!utils::same_components(repo.repo_path, root) &&
          utils::starts_with_components(repo.repo_path, root)) {
        paths.push_back(repo.repo_path);
      }
    }
  } catch (const std::exception&) {
    return {};
  }
  return paths;
}

void install_git_hooks(const fs::path& root) {
  if (!utils::path_exists(root / ".git")) return;
  try {
    git::hook_installer::install_hooks(git::hook_installer::hook_paths(root));
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Could not install git hooks: {}", error.what());
  }
}

}  // namespace zarn::daemon
