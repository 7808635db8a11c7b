// Where git takes hooks from: the common git folder of the repository, or `core.hooksPath`.

#include <chrono>
#include <initializer_list>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "git/hook_installer.hpp"
#include "platform/process.hpp"
#include "utils/git.hpp"

namespace zarn::git::hook_installer {
namespace {

constexpr std::chrono::seconds kGitTimeout{10};

// One line of git's output for `arguments`, run in the root; none when git fails or says nothing.
std::optional<std::string> git_line(const fs::path& repo_root, std::initializer_list<const char*> arguments) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  command.cwd = repo_root;
  try {
    platform::ProcessResult result =
        platform::run(command, {.stderr_to = platform::Output::discard, .timeout = kGitTimeout});
    if (!result.success()) return std::nullopt;
    std::string value(text::trim(text::to_valid_utf8(result.out)));
    if (value.empty()) return std::nullopt;
    return value;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<std::string> configured_hooks_path(const fs::path& repo_root) {
  return git_line(repo_root, {"config", "--type=path", "--get", "core.hooksPath"});
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec_a, ec_b;
  const fs::path canonical_a = fs::canonical(a, ec_a);
  const fs::path canonical_b = fs::canonical(b, ec_b);
  if (!ec_a && !ec_b) return canonical_a == canonical_b;
  return a == b;
}

}  // namespace

HookPaths hook_paths(const fs::path& repo_root) {
  // `--git-path hooks` would follow `core.hooksPath` into a folder some other tool regenerates.
  const std::optional<std::string> common = git_line(repo_root, {"rev-parse", "--git-common-dir"});
  fs::path common_dir = common ? fs::path(*common) : repo_root / ".git";
  if (common_dir.is_relative()) common_dir = repo_root / common_dir;
  return {.repo_root = repo_root, .hooks_dir = common_dir / "hooks"};
}

std::optional<fs::path> custom_hooks_path(const fs::path& repo_root) {
  const std::optional<std::string> value = configured_hooks_path(repo_root);
  if (!value) return std::nullopt;
  fs::path configured(*value);
  if (configured.is_relative()) configured = repo_root / configured;
  if (same_folder(configured, hook_paths(repo_root).hooks_dir)) return std::nullopt;
  return configured;
}

}  // namespace zarn::git::hook_installer
