#include "main/commands/init.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "git/hook_installer.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/indexer.hpp"
#include "main/commands/oversized.hpp"
#include "main/commands/workspace.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
namespace incremental = indexer::incremental;
namespace installer = git::hook_installer;

constexpr std::string_view kLogTarget = "zarn_core_lib::main::commands::init";
constexpr mode_t kConfigMode = 0644;

// Every setting commented out, so that a fresh file changes nothing.
constexpr std::string_view kConfigTemplate =
    "# zarn configuration (flat keys, no tables)\n"
    "# See the zarn README for options\n"
    "\n"
    "# max_file_size_kb = 512\n"
    "# priority_paths   = [\"src/\", \"packages/core/\"]\n"
    "# depriority_paths = [\"docs/\", \"examples/\"]\n"
    "# exclude_patterns = [\"vendor/**\", \"dist/**\"]\n"
    "\n";

constexpr std::string_view kNextSteps =
    "\n"
    "zarn initialized successfully!\n"
    "\n"
    "Next steps:\n"
    "  zarn setup-agents    Configure AI coding agents (Claude, Cursor, Copilot, ...)\n"
    "  zarn hooks install   Put the git hooks back if they go missing (init installs them)\n"
    "  zarn daemon-cmd start   Start the background daemon\n";

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

fs::path resolve_root(const std::optional<fs::path>& dir) {
  std::error_code ec;
  fs::path root = dir.value_or(fs::current_path(ec));
  if (!ec) root = fs::canonical(root, ec);
  if (ec) throw Error(ec.message()).context("Cannot resolve directory");
  return root;
}

void write_config(const fs::path& root) {
  const fs::path config = root / ".zarn" / "zarn.toml";
  if (platform::file_info(config)) return;
  utils::write_zarn_file(root, "zarn.toml", kConfigTemplate, kConfigMode);
  print("  Created .zarn/zarn.toml\n");
}

void install_hooks(const fs::path& root) {
  if (!platform::file_info(root / ".git")) return;
  try {
    installer::install_hooks(installer::hook_paths(root));
    print("  Installed git hooks and .gitignore for index.db\n");
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not install git hooks: {}", e.report());
  }
}

// Members of the workspace file outside the repository wait for the user's word, asked only of a person.
void ask_about_members(const fs::path& root) {
  if (!platform::is_terminal(STDIN_FILENO) || !platform::is_terminal(STDOUT_FILENO)) return;
  try {
    ask_to_accept_members(root);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not ask about the workspace members: {}", e.report());
  }
}

incremental::SyncStats build_index(const fs::path& root) {
  const indexer::index_lock::IndexLockGuard guard =
      indexer::index_lock::acquire_unbounded(root, indexer::index_lock::role::kInitFullIndex);
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(root)));
  const incremental::IncrementalIndexer indexer(root, std::move(db));
  return incremental::run_full_index(indexer);
}

}  // namespace

int init(const Init& command) {
  const fs::path root = resolve_root(command.dir);
  print(fmt::format("Initializing zarn in {}\n", text::to_valid_utf8(root.native())));
  utils::open_zarn_dir(root, platform::Create::yes);
  write_config(root);
  install_hooks(root);
  ask_about_members(root);
  print("  Indexing...\n");
  const incremental::SyncStats stats = build_index(root);
  print(fmt::format("  Indexed {} files, {} in {}ms\n", stats.files_processed, incremental::added_text(stats),
                    stats.duration_ms));
  print_oversized_skips(root);
  print(kNextSteps);
  return 0;
}

}  // namespace zarn::main::commands
