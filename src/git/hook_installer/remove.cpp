// Taking the managed section out of the hooks, and telling which hooks carry it.

#include <sys/types.h>

#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "git/hook_installer.hpp"
#include "git/hook_installer/script.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"

namespace zarn::git::hook_installer {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::git::hook_installer";
// The product's word: any hook that mentions it counts as installed.
constexpr std::string_view kProductWord = "zarn";

void delete_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw Error::format("cannot delete {}: {}", path.native(), ec.message());
}

void uninstall_hook(const fs::path& path, std::string_view name) {
  // A link or anything but a file was never written by us.
  const std::optional<platform::FileInfo> info = platform::file_info(path, platform::Links::no_follow);
  if (!info || !info->is_regular()) return;
  const std::string text = platform::read_file(path).value_or("");
  if (!text::is_valid_utf8(text)) return;

  const std::vector<utils::BlockSpan> blocks = utils::find_managed_blocks(text, script::kMarkers);
  if (!blocks.empty()) {
    const std::string rest(text::trim(utils::remove_managed_blocks(text, blocks)));
    if (rest.empty() || rest == script::kShebang) {
      delete_file(path);
      log::info(kLogTarget, "Removed {} hook (no user content remaining)", name);
    } else {
      const auto mode = static_cast<mode_t>(fs::status(path).permissions()) & 07777;
      platform::write_file_atomic(path, rest + "\n", mode);
      log::info(kLogTarget, "Removed zarn section from {} hook", name);
    }
    return;
  }
  const bool has_marker = text.find(script::kMarkers.start) != std::string::npos ||
                          text.find(script::kMarkers.end) != std::string::npos;
  if (!has_marker && text.find(script::kLegacyMark) != std::string::npos) {
    delete_file(path);
    log::info(kLogTarget, "Removed legacy {} hook", name);
  }
}

}  // namespace

void uninstall_hooks(const fs::path& hooks_dir) {
  for (const script::ManagedHook& hook : script::kHooks) uninstall_hook(hooks_dir / hook.name, hook.name);
}

std::array<HookState, 4> hook_status(const fs::path& hooks_dir) {
  std::array<HookState, 4> states;
  for (size_t i = 0; i < states.size(); ++i) {
    const std::string_view name = script::kHooks[i].name;
    std::optional<std::string> text;
    try {
      text = platform::read_file(hooks_dir / name);
    } catch (const Error&) {
    }
    states[i] = {
        .name = name,
        .installed = text && text::is_valid_utf8(*text) && text->find(kProductWord) != std::string::npos};
  }
  return states;
}

}  // namespace zarn::git::hook_installer
