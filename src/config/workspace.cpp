// Loading a workspace: the root, each repository's folder, unique aliases and the workspace's identifier.

#include "config/workspace.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/member_trust.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"
#include "utils/words.hpp"

namespace zarn::config {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::config::workspace";
constexpr std::string_view kZarnDir = ".zarn";
constexpr size_t kIdDigits = 16;
constexpr size_t kAliasMinComponents = 2;
constexpr size_t kAliasMaxComponents = 6;

// An existing folder that is the root or not one of the root's ancestors.
bool usable(const fs::path& candidate, const fs::path& root) {
  std::error_code ec;
  return fs::is_directory(candidate, ec) &&
         (utils::same_components(candidate, root) || !utils::starts_with_components(root, candidate));
}

struct Layout {
  fs::path root;
  std::optional<fs::path> legacy_base;  // the `.zarn` folder, against which old files resolved their paths
};

Layout layout_of(const fs::path& config_path) {
  fs::path folder = config_path.has_parent_path() ? config_path.parent_path() : fs::path(".");
  Layout layout{folder, std::nullopt};
  if (folder.filename() == kZarnDir) {
    layout.root = utils::parent_of(folder).value_or(folder.has_root_directory() ? folder : fs::path("."));
    layout.legacy_base = folder;
  }
  layout.root = utils::canonical_or_self(layout.root);
  return layout;
}

std::optional<fs::path> resolve(const RepoConfig& repo, const Layout& layout, const fs::path& config_path) {
  fs::path candidate = utils::canonical_or_self(layout.root / repo.path);
  if (usable(candidate, layout.root)) return candidate;
  if (layout.legacy_base) {
    fs::path legacy = utils::canonical_or_self(*layout.legacy_base / repo.path);
    if (usable(legacy, layout.root)) {
      log::warn(
          kLogTarget,
          "workspace.json: repo '{}' path {} resolved to {} via the legacy .zarn-relative convention. Update "
          "{}: paths are relative to the workspace root — use \".\" for the root itself. The legacy fallback "
          "will be removed in a future release.",
          repo.alias, text::escaped_quoted(repo.path), legacy.native(), config_path.native());
      return legacy;
    }
  }
  log::error(
      kLogTarget,
      "workspace.json: repo '{}' path {} does not resolve to a usable directory under {} — skipping it. A "
      "path that resolves outside and ABOVE the workspace root is rejected: indexing it would pull in every "
      "sibling project.",
      repo.alias, text::escaped_quoted(repo.path), layout.root.native());
  return std::nullopt;
}

// Repositories sharing an alias are told apart by their last folders: two, or more until they differ (at most
// six).
void widen_aliases(std::vector<ResolvedRepo>& repos) {
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < repos.size(); ++i) groups[repos[i].alias].push_back(i);
  for (const auto& [alias, members] : groups) {
    if (members.size() < 2) continue;
    std::vector<std::vector<std::string>> names;
    for (size_t i : members) {
      std::vector<std::string>& parts = names.emplace_back();
      for (const fs::path& part : repos[i].repo_path.relative_path()) {
        if (!part.empty() && text::is_valid_utf8(part.native())) parts.push_back(part.native());
      }
    }
    for (size_t k = kAliasMinComponents; k <= kAliasMaxComponents; ++k) {
      std::vector<std::string> widened;
      for (const auto& parts : names) {
        size_t take = std::min(k, parts.size());
        widened.push_back(text::join({parts.end() - static_cast<ptrdiff_t>(take), parts.end()}, "/"));
      }
      std::vector<std::string> sorted = widened;
      std::sort(sorted.begin(), sorted.end());
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() && k < kAliasMaxComponents)
        continue;
      for (size_t m = 0; m < members.size(); ++m) repos[members[m]].alias = widened[m];
      break;
    }
  }
}

// A member outside the root needs the user's acceptance, which a workspace file reached through a link from
// elsewhere never carries: it would speak for the file it leads to.
bool attachable(const fs::path& member, const Layout& layout, const fs::path& config_path,
                const MemberTrust& trust) {
  if (utils::starts_with_components(member, layout.root)) return true;
  const fs::path file = utils::canonical_or_self(config_path);
  return utils::starts_with_components(file, layout.root) && trust.accepts(file, member);
}

std::string workspace_id(const fs::path& config_path) {
  std::string canonical = text::to_valid_utf8(utils::canonical_or_self(config_path).native());
  return "ws-" + hash::blake3_hex(canonical).substr(0, kIdDigits);
}

}  // namespace

LoadedWorkspace load_workspace(const fs::path& config_path) {
  LoadedWorkspace workspace = load_workspace(config_path, MemberTrust::of_user());
  report_unaccepted(workspace);
  return workspace;
}

LoadedWorkspace load_workspace(const fs::path& config_path, const MemberTrust& trust) {
  WorkspaceConfig config = parse_workspace_config(utils::read_utf8_file(config_path));
  const Layout layout = layout_of(config_path);
  LoadedWorkspace workspace{
      workspace_id(config_path), config.name, text::to_valid_utf8(config_path.native()), {}, {}, layout.root};
  for (RepoConfig& repo : config.repos) {
    std::optional<fs::path> path = resolve(repo, layout, config_path);
    if (!path) continue;
    const bool accepted = attachable(*path, layout, config_path, trust);
    (accepted ? workspace.repos : workspace.unaccepted)
        .push_back({repo.alias, *path, utils::index_db_path(*path), std::move(repo.languages),
                    std::move(repo.role)});
  }
  widen_aliases(workspace.repos);
  return workspace;
}

// Once a process for each member: the daemon and its poller load the workspace again and again.
void report_unaccepted(const LoadedWorkspace& workspace) {
  static std::mutex mutex;
  static std::set<std::tuple<std::string, std::string, std::string>> reported;
  for (const ResolvedRepo& repo : workspace.unaccepted) {
    {
      const std::lock_guard lock(mutex);
      if (!reported.emplace(workspace.config_path, repo.alias, repo.repo_path.native()).second) continue;
    }
    log::warn(kLogTarget,
              "workspace.json: repo '{}' at {} is outside the workspace root {} — left out until you accept "
              "it: run `zarn workspace trust {}` in {}",
              repo.alias, repo.repo_path.native(), workspace.root.native(), utils::shell_quote(repo.alias),
              workspace.root.native());
  }
}

}  // namespace zarn::config
