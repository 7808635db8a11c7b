#include "main/commands/lsp_index.hpp"

#include <fmt/core.h>

#include <atomic>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/workspace.hpp"
#include "db/graph_db/graph_db.hpp"
#include "lsp/pass.hpp"
#include "multi_repo/registry.hpp"
#include "platform/process.hpp"
#include "platform/stop_signals.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kLogTarget = "zarn_core";

std::vector<config::ResolvedRepo> selected(const config::LoadedWorkspace& workspace,
                                           const std::optional<std::string>& alias) {
  std::vector<config::ResolvedRepo> repos;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (!alias || repo.alias == *alias) repos.push_back(repo);
  }
  if (repos.empty()) throw Error::format("lsp-index: no matching repo (alias '{}')", alias.value_or("*"));
  return repos;
}

}  // namespace

int lsp_index(const LspIndex& command) {
  // Told to stop, it ends the language servers at once (they run in groups of their own, which a signal to
  // ours does not reach) and goes no further; what was stored stays.
  std::atomic<int> stopped_by{0};
  const platform::StopSignals signals([&](int signal) {
    stopped_by = signal;
    platform::stop_all_children();
  });
  const fs::path root = utils::canonical_or_self(command.workspace);
  // Opened only so that the per-user registry exists and is current, as every workspace command leaves it.
  multi_repo::open_registry();
  const config::LoadedWorkspace workspace =
      with_context("lsp-index requires <workspace>/.zarn/workspace.json",
                   [&] { return config::load_workspace(root / ".zarn/workspace.json"); });
  const std::vector<config::ResolvedRepo> repos = selected(workspace, command.repo);
  uint64_t total = 0;
  for (const config::ResolvedRepo& repo : repos) {
    if (stopped_by != 0) break;
    const db::GraphDb db = db::GraphDb::open(utils::index_db_path(repo.repo_path));
    try {
      const uint64_t edges = lsp::run_lsp_pass(repo.repo_path, command.max_files, db);
      fmt::print("lsp-index[{}]: {} call edge(s) extracted\n", repo.alias, edges);
      total += edges;
    } catch (const Error& e) {
      log::warn(kLogTarget, "lsp-index[{}]: {}", repo.alias, e.what());
    }
  }
  if (stopped_by != 0) {
    fmt::print(stderr, "lsp-index: stopped by signal {}; {} LSP call edge(s) stored before it\n",
               stopped_by.load(), total);
    return 128 + stopped_by;
  }
  fmt::print("lsp-index: {} total LSP call edge(s) across {} repo(s)\n", total, repos.size());
  return 0;
}

}  // namespace zarn::main::commands
