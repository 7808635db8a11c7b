#include "utils/walker/git_sources.hpp"

#include <chrono>
#include <string>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/git.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::utils::walker";
constexpr std::string_view kGitDirPrefix = "gitdir:";
constexpr size_t kPointerFileLimit = 64 * 1024;
constexpr std::chrono::seconds kGitConfigTimeout{10};
constexpr int kGitConfigUnset = 1;

// The one line of a `.git` or `commondir` file, trimmed; none when unreadable.
std::optional<std::string> read_pointer(const fs::path& file) {
  try {
    std::optional<std::string> text = platform::read_file(file, kPointerFileLimit);
    if (!text) return std::nullopt;
    return std::string(text::trim(*text));
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<fs::path> default_excludes_file() {
  std::optional<std::string> config = platform::get_env("XDG_CONFIG_HOME");
  if (config && !config->empty()) return fs::path(*config) / "git" / "ignore";
  std::optional<std::string> home = platform::get_env("HOME");
  if (home && !home->empty()) return fs::path(*home) / ".config" / "git" / "ignore";
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> git_common_dir(const fs::path& top) {
  const fs::path dot_git = top / ".git";
  std::optional<platform::FileInfo> info = platform::file_info(dot_git);
  if (!info) return std::nullopt;
  if (info->type == platform::FileType::folder) return dot_git;
  std::optional<std::string> pointer = read_pointer(dot_git);
  if (!pointer || !pointer->starts_with(kGitDirPrefix)) return std::nullopt;
  fs::path git_dir = top / std::string(text::trim(std::string_view(*pointer).substr(kGitDirPrefix.size())));
  if (std::optional<std::string> common = read_pointer(git_dir / "commondir")) return git_dir / *common;
  return git_dir;
}

std::optional<fs::path> git_excludes_file(const fs::path& top) {
  platform::Command command = git_command();
  command.argv.insert(command.argv.end(), {"config", "--path", "--get", "core.excludesFile"});
  command.cwd = top;
  try {
    platform::ProcessResult result = platform::run(command, {.timeout = kGitConfigTimeout});
    std::string_view value = text::trim(result.out);
    if (result.success() && !value.empty()) return top / std::string(value);
    if (result.exit_code != kGitConfigUnset) {
      log::debug(kLogTarget, "git config core.excludesFile {}: {}", result.status_text(),
                 text::trim(result.err));
    }
  } catch (const Error& e) {
    log::debug(kLogTarget, "git config core.excludesFile: {}", e.what());
  }
  return default_excludes_file();
}

}  // namespace zarn::utils
