#include "main/commands/hooks.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

#include "base/error.hpp"
#include "base/text.hpp"
#include "git/hook_installer.hpp"
#include "platform/fs.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
namespace installer = git::hook_installer;

// After an install, when git takes its hooks from elsewhere and so will never run the ones just written.
constexpr std::string_view kHooksPathNote =
    "\n"
    "  NOTE: git is configured with core.hooksPath = {}\n"
    "  Git runs hooks ONLY from there, so nothing zarn just wrote to\n"
    "  .git/hooks will ever execute.\n"
    "\n"
    "  The index still refreshes without them: the daemon watches the\n"
    "  tree while it runs and reconciles it against disk every 5 minutes.\n"
    "  The hooks only make that immediate. If you want them anyway and a\n"
    "  tool manages that directory (moon, husky, lefthook), add\n"
    "  `zarn index --finalize || true` through ITS config — editing the\n"
    "  generated file directly gets reverted the next time it regenerates.\n";

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string shown(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

fs::path repo_root(const std::optional<fs::path>& option) {
  if (option) {
    if (!platform::file_info(*option / ".git")) throw Error("Not in a git repository");
    return *option;
  }
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) throw Error::format("Cannot tell the current folder: {}", ec.message());
  std::optional<fs::path> root = utils::find_repo_root(here);
  if (!root) throw Error("Not in a git repository");
  return *root;
}

void install_hooks(const fs::path& root) {
  installer::install_hooks(installer::hook_paths(root));
  print(fmt::format("Git hooks installed in {}\n", shown(root)));
  if (std::optional<fs::path> elsewhere = installer::custom_hooks_path(root)) {
    print(fmt::format(fmt::runtime(kHooksPathNote), shown(*elsewhere)));
  }
}

void check_hooks(const fs::path& root) {
  std::string lines;
  for (const installer::HookState& hook : installer::hook_status(installer::hook_paths(root).hooks_dir)) {
    lines += fmt::format("  {} {}\n", hook.installed ? "✓" : "✗", hook.name);
  }
  print(lines);
}

void remove_hooks(const fs::path& root) {
  installer::uninstall_hooks(installer::hook_paths(root).hooks_dir);
  print(fmt::format("Git hooks removed from {}\n", shown(root)));
}

}  // namespace

void hooks(const Hooks& command) {
  std::visit(
      [](const auto& action) {
        using Action = std::decay_t<decltype(action)>;
        const fs::path root = repo_root(action.repo_root);
        if constexpr (std::is_same_v<Action, Hooks::Install>) {
          install_hooks(root);
        } else if constexpr (std::is_same_v<Action, Hooks::Check>) {
          check_hooks(root);
        } else {
          remove_hooks(root);
        }
      },
      command.command);
}

}  // namespace zarn::main::commands
