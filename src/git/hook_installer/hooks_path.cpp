// Where git is configured to take hooks from.

#include <chrono>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "git/hook_installer.hpp"
#include "platform/process.hpp"
#include "utils/git.hpp"

namespace zarn::git::hook_installer {
namespace {

constexpr std::chrono::seconds kGitTimeout{10};

std::optional<std::string> configured_hooks_path(const fs::path& repo_root) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"config", "--type=path", "--get", "core.hooksPath"});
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

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec_a, ec_b;
  const fs::path canonical_a = fs::canonical(a, ec_a);
  const fs::path canonical_b = fs::canonical(b, ec_b);
  if (!ec_a && !ec_b) return canonical_a == canonical_b;
  return a == b;
}

}  // namespace

std::optional<fs::path> custom_hooks_path(const fs::path& repo_root) {
  const std::optional<std::string> value = configured_hooks_path(repo_root);
  if (!value) return std::nullopt;
  fs::path configured(*value);
  if (configured.is_relative()) configured = repo_root / configured;
  if (same_folder(configured, repo_root / ".git" / "hooks")) return std::nullopt;
  return configured;
}

}  // namespace zarn::git::hook_installer
