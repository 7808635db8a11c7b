// The bulk index: its coordinator, each repository's worker and the job it runs.

#include "multi_repo/bulk_index.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/maintenance.hpp"
#include "indexer/full_index.hpp"
#include "lsp/pass.hpp"
#include "multi_repo/registry.hpp"
#include "platform/system.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::multi_repo::bulk_index";
constexpr std::chrono::milliseconds kRetryPause{500};
constexpr std::string_view kDone = "done";

// Best-effort bookkeeping: the registry only keeps state, so its failures stop nothing.
template <typename Write>
void keep_state(Write&& write) {
  try {
    write();
  } catch (const std::exception&) {
  }
}

std::vector<std::string> routing_terms(const db::GraphDb& db) {
  std::vector<std::string> terms;
  try {
    auto lease = db.connection();
    auto rows = lease->prepare(
        "SELECT DISTINCT name FROM nodes\n"
        "    WHERE name IS NOT NULL AND length(name) >= 3 AND is_test = 0\n"
        "    ORDER BY is_exported DESC, name\n"
        "    LIMIT ?");
    rows.bind_all(kMaxRoutingTerms);
    while (rows.step()) terms.push_back(rows.text(0));
  } catch (const Error&) {
    terms.clear();
  }
  return terms;
}

std::vector<config::ResolvedRepo> repos_to_do(db::Pool& registry, const config::LoadedWorkspace& workspace,
                                              bool force, uint64_t& skipped) {
  std::vector<RepoShard> shards;
  if (!force) keep_state([&] { shards = list_repo_shards(registry, workspace.id); });
  std::vector<config::ResolvedRepo> todo;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    auto shard = std::find_if(shards.begin(), shards.end(),
                              [&](const RepoShard& row) { return row.alias == repo.alias; });
    if (shard != shards.end() && shard->index_state == kDone) {
      ++skipped;
    } else {
      todo.push_back(repo);
    }
  }
  return todo;
}

}  // namespace

std::vector<std::string> index_repo_for_routing(const fs::path& index_db_path, const fs::path& repo_path) {
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(index_db_path));
  indexer::incremental::IncrementalIndexer indexer(repo_path, db);
  indexer::incremental::full_index_locked(indexer);
  lsp::run_lsp_pass_if_enabled(repo_path, *db);
  try {
    db::checkpoint_truncate(*db);
  } catch (const Error&) {
  }
  return routing_terms(*db);
}

bool run_bulk_index_repo(db::Pool& registry, const BulkIndexTask& task) {
  keep_state([&] { set_shard_state(registry, task.workspace_id, task.alias, "indexing", std::nullopt); });
  platform::ProcessorShare share(task.processors);
  std::vector<std::string> terms;
  for (int attempt = 1;; ++attempt) {
    try {
      terms = index_repo_for_routing(task.index_db_path, task.repo_path);
      break;
    } catch (const std::exception& e) {
      if (attempt == 2) {
        log::warn(kLogTarget, "bulk_index: {} failed: {}", task.alias, e.what());
        keep_state([&] { set_shard_state(registry, task.workspace_id, task.alias, "failed", std::nullopt); });
        return false;
      }
      log::warn(kLogTarget, "bulk_index: {} attempt 1 failed ({}); retrying once", task.alias, e.what());
      std::this_thread::sleep_for(kRetryPause);
    }
  }
  keep_state([&] { set_shard_state(registry, task.workspace_id, task.alias, kDone, std::nullopt); });
  if (!terms.empty()) {
    keep_state([&] { set_routing_terms(registry, task.workspace_id, task.alias, text::join(terms, " ")); });
  }
  return true;
}

BulkIndexCounts run_bulk_index(const fs::path& root_in, uint64_t concurrency, bool force) {
  const fs::path root = utils::canonical_or_self(root_in);
  std::unique_ptr<db::Pool> registry = open_registry();
  config::LoadedWorkspace workspace;
  try {
    workspace = config::load_workspace(root / ".zarn" / "workspace.json");
  } catch (Error& e) {
    throw std::move(e).context("bulk-index requires <workspace>/.zarn/workspace.json");
  }
  keep_state([&] { register_workspace(*registry, workspace); });

  BulkIndexCounts counts;
  const std::vector<config::ResolvedRepo> todo = repos_to_do(*registry, workspace, force, counts.skipped);
  const uint64_t workers = std::min<uint64_t>(std::max<uint64_t>(concurrency, 1), todo.size());
  const unsigned processors = static_cast<unsigned>(
      std::max<uint64_t>(platform::processor_count() / std::max<uint64_t>(concurrency, 1), 1));

  // Workers take the repositories in workspace order, so at most `workers` are indexed at once and they
  // start in that order.
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> indexed{0}, failed{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
      const config::ResolvedRepo& repo = todo[i];
      bool done = false;
      try {
        done = run_bulk_index_repo(
            *registry, {workspace.id, repo.alias, repo.repo_path, repo.index_db_path, processors});
      } catch (const std::exception& e) {
        log::warn(kLogTarget, "bulk_index: task join error: {}", e.what());
      }
      ++(done ? indexed : failed);
    }
  };
  {
    std::vector<std::jthread> threads;
    for (uint64_t t = 0; t < workers; ++t) threads.emplace_back(work);
  }
  counts.indexed = indexed;
  counts.failed = failed;
  log::info(kLogTarget, "bulk_index: {} indexed, {} skipped (done), {} failed", counts.indexed,
            counts.skipped, counts.failed);
  return counts;
}

}  // namespace zarn::multi_repo
