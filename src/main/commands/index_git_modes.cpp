#include "main/commands/index_git_modes.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

#include "base/error.hpp"
#include "config/repo_config.hpp"
#include "indexer/derived_passes.hpp"
#include "indexer/git_events.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/indexer.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace incremental = indexer::incremental;

// `stage_manifest`, false when the configuration cannot be read.
bool stages_manifest(const std::filesystem::path& root) {
  try {
    return config::load_repo_config(root).stage_manifest;
  } catch (const Error&) {
    return false;
  }
}

// The pre-commit hook: the work tree synced, the manifest written (and staged when the configuration asks).
std::string_view finalize(const incremental::IncrementalIndexer& indexer, bool& synced) {
  const bool stage = stages_manifest(indexer.root());
  synced = incremental::finalize_for_commit_locked(
      indexer, stage ? incremental::ManifestWrite::staged : incremental::ManifestWrite::from_hook);
  if (!synced) return "Index busy: commit finalize skipped";
  if (!stage) return "Index finalized for commit";
  incremental::stage_manifest(indexer.root());
  return "Index finalized for commit; manifest staged";
}

}  // namespace

bool is_git_mode(const Index& command) {
  return command.finalize || command.merge_recover || command.checkout_sync;
}

int run_git_mode(const Index& command, const std::filesystem::path& root) {
  const incremental::IncrementalIndexer indexer(
      root, std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(root))));
  std::string_view outcome;
  bool synced = false;
  if (command.finalize) {
    outcome = finalize(indexer, synced);
  } else if (command.merge_recover) {
    synced = incremental::merge_recovery_locked(indexer);
    outcome = synced ? "Index recovered after merge" : "Index busy: merge recovery skipped";
  } else {
    synced = incremental::post_checkout_sync(indexer);
    outcome = synced ? "Index synced after checkout" : "Index busy: checkout sync skipped";
  }
  // The derived passes run before the process ends: a refresh left to a trailing thread would die with it.
  if (synced) {
    namespace lock = indexer::index_lock;
    if (auto guard = lock::acquire(root, lock::role::kDerivedRefresh, lock::kHookWait))
      incremental::run_derived_passes(indexer.db(), root);
  }
  std::printf("%.*s\n", static_cast<int>(outcome.size()), outcome.data());
  return 0;
}

}  // namespace zarn::main::commands
