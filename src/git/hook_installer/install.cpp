// Installing the managed section into each hook.

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "git/hook_installer.hpp"
#include "git/hook_installer/script.hpp"
#include "git/hook_installer/zarn_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"
#include "platform/user.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::git::hook_installer {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::git::hook_installer";
// Git runs only executable hooks.
constexpr mode_t kNewHookMode = 0755;

// The shells our section runs in unchanged.
constexpr std::array<std::string_view, 7> kShells = {"sh", "bash", "dash", "ash", "ksh", "mksh", "zsh"};

std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Text that a shell runs: an interpreter line naming a shell (directly or through `env`), or none, since git
// hands a script without one to `sh`.
bool is_shell_script(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || !text::is_valid_utf8(text)) return false;
  if (!text.starts_with("#!")) return true;
  const std::vector<std::string_view> words = text::split_whitespace(text.substr(2, text.find('\n') - 2));
  auto word = words.begin();
  if (word != words.end() && base_name(*word) == "env") {
    word = std::find_if(word + 1, words.end(), [](std::string_view w) {
      return !w.starts_with('-') && w.find('=') == std::string_view::npos;
    });
  }
  return word != words.end() && std::ranges::find(kShells, base_name(*word)) != kShells.end();
}

// Git runs a hook only when it may be executed; one that may not is switched off, and must stay so.
std::optional<mode_t> executable_mode(const fs::path& path) {
  std::error_code ec;
  const auto mode = static_cast<mode_t>(fs::status(path, ec).permissions()) & 07777;
  if (ec || (mode & 0111) == 0) return std::nullopt;
  return mode;
}

void create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error::format("cannot create {}: {}", folder.native(), ec.message());
}

void leave_alone(const script::ManagedHook& hook, std::string_view reason) {
  log::warn(kLogTarget,
            "Left the {} hook alone: it is {}. To keep the index current, have it run `zarn index {}`.",
            hook.name, reason, hook.flag);
}

void write_new_hook(const fs::path& path, const script::ManagedHook& hook, std::string_view preamble) {
  with_context(fmt::format("Cannot write {} hook", hook.name), [&] {
    platform::write_file_atomic(path, script::render_new_hook(hook, preamble), kNewHookMode);
  });
}

void install_hook(const fs::path& hooks_dir, const script::ManagedHook& hook, std::string_view preamble) {
  const fs::path path = hooks_dir / hook.name;
  const std::optional<platform::FileInfo> info = platform::file_info(path, platform::Links::no_follow);
  if (!info) {
    write_new_hook(path, hook, preamble);
    log::info(kLogTarget, "Installed {} hook", hook.name);
    return;
  }
  if (info->type == platform::FileType::symlink) return leave_alone(hook, "a symbolic link");
  if (!info->is_regular()) return leave_alone(hook, "not a regular file");
  const std::string text = platform::read_file(path).value_or("");
  if (text::trim(text).empty()) {
    write_new_hook(path, hook, preamble);
    log::info(kLogTarget, "Installed {} hook", hook.name);
    return;
  }
  if (!is_shell_script(text)) return leave_alone(hook, "not a shell script");
  const std::optional<mode_t> mode = executable_mode(path);
  if (!mode) return leave_alone(hook, "not executable, so git does not run it");
  const std::vector<utils::BlockSpan> blocks = utils::find_managed_blocks(text, script::kMarkers);
  const bool has_marker = text.find(script::kMarkers.start) != std::string::npos ||
                          text.find(script::kMarkers.end) != std::string::npos;
  if (blocks.empty() && !has_marker && text.find(script::kLegacyMark) != std::string::npos) {
    platform::write_file_atomic(path, script::render_new_hook(hook, preamble), *mode);
    log::info(kLogTarget, "Replaced legacy zarn {} hook with marker-delimited version", hook.name);
    return;
  }
  const std::string block =
      blocks.empty() ? script::render_block(hook, preamble) : script::render_updated_block(hook, preamble);
  platform::write_file_atomic(path, utils::place_managed_block(text, blocks, block).text, *mode);
  if (blocks.empty()) {
    log::info(kLogTarget, "Appended zarn to existing {} hook", hook.name);
  } else {
    log::info(kLogTarget, "Updated zarn section in existing {} hook", hook.name);
  }
}

}  // namespace

void install_hooks(const HookPaths& paths) {
  utils::open_zarn_dir(paths.repo_root, platform::Create::yes);
  zarn_files::write_gitattributes(paths.repo_root);
  zarn_files::keep_gitignore(paths.repo_root);

  with_context("Cannot create .git/hooks directory", [&] { create_folders(paths.hooks_dir); });
  const std::string preamble = render_hook_preamble(platform::current_executable());
  for (const script::ManagedHook& hook : script::kHooks) install_hook(paths.hooks_dir, hook, preamble);
  log::info(kLogTarget, "zarn git hooks installed in {}", paths.repo_root.native());
}

}  // namespace zarn::git::hook_installer
