#include "daemon/secondary.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/path_filters.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/indexer.hpp"
#include "indexer/watcher/watcher.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
namespace index_lock = indexer::index_lock;

// Opens the database under the repository's lock, held for the open alone.
std::shared_ptr<db::GraphDb> open_locked(const config::ResolvedRepo& repo) {
  try {
    const std::optional<index_lock::IndexLockGuard> lock = index_lock::acquire(
        repo.repo_path, index_lock::role::kDaemonStartupSecondary, index_lock::kSecondaryStartupWait);
    if (!lock) {
      log::warn(kLogTarget,
                "Secondary repo '{}' is locked by another indexer — serving without it for now; it will "
                "attach on the next workspace poll",
                repo.alias);
      return nullptr;
    }
    try {
      return std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(repo.repo_path)));
    } catch (const std::exception& error) {
      log::error(kLogTarget, "Cannot open DB for {}: {}", repo.alias, with_causes(error));
      return nullptr;
    }
  } catch (const std::exception& error) {
    log::error(kLogTarget, "Cannot lock secondary repo {}: {}", repo.alias, with_causes(error));
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<db::GraphDb> start_secondary_repo(const config::ResolvedRepo& repo,
                                                  const config::ZarnConfig& config) {
  std::shared_ptr<db::GraphDb> db = open_locked(repo);
  if (!db) return nullptr;
  db->set_query_stemming(config.query_stemming);
  const indexer::incremental::IncrementalIndexer indexer =
      indexer::incremental::with_security_filter(indexer::incremental::IncrementalIndexer(repo.repo_path, db),
                                                 config::secret_path_globs(config.filter_secrets));
  const bool manifest_found = utils::path_exists(repo.repo_path / ".zarn" / "manifest.json");
  try {
    if (std::optional<std::string> reason = indexer::incremental::sync_on_startup(indexer, manifest_found)) {
      log::debug(kLogTarget, "connected repo {} ran a full index for the pending rebuild ({})", repo.alias,
                 *reason);
    }
  } catch (const std::exception& error) {
    log::error(kLogTarget, "Index failed for {}: {}", repo.alias, with_causes(error));
    return nullptr;
  }
  return db;
}

std::jthread forward_repo_events(const indexer::watcher::WatcherHandle& watcher, WatchChannel& channel,
                                 std::string alias, fs::path root) {
  return std::jthread([events = watcher.events(), &channel, alias = std::move(alias),
                       root = std::move(root)](std::stop_token stop) {
    while (std::optional<indexer::watcher::WatchEvent> event = events->pop(stop)) {
      // A closed channel drops the event; the watcher is drained until it stops.
      channel.push({alias, root, std::move(*event)}, stop);
    }
  });
}

RepoWatchers::~RepoWatchers() {
  std::map<fs::path, Running> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  // Each forwarder is stopped and joined, then its watcher stops, outside the lock.
}

void RepoWatchers::start(const std::string& alias, const fs::path& root) {
  std::unique_ptr<indexer::watcher::WatcherHandle> watcher;
  try {
    watcher =
        indexer::watcher::start_watcher(root, indexer::watcher::repository_watcher_config(root, nullptr, {}));
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to start watcher for {}: {}", alias, with_causes(error));
    return;
  }
  log::info(kLogTarget, "File watcher started for secondary repo: {}", alias);
  adopt(alias, std::move(watcher));
}

void RepoWatchers::adopt(const std::string& alias, std::shared_ptr<indexer::watcher::WatcherHandle> watcher) {
  const fs::path root = watcher->root();
  Running fresh{watcher, forward_repo_events(*watcher, channel_, alias, root)};
  std::optional<Running> replaced;
  {
    std::lock_guard lock(mutex_);
    auto [at, inserted] = running_.try_emplace(root);
    if (!inserted) replaced = std::move(at->second);
    at->second = std::move(fresh);
  }
  // The older watcher stops and its forwarder ends here, outside the lock.
}

void RepoWatchers::stop(const fs::path& root) {
  std::optional<Running> stopped;
  {
    std::lock_guard lock(mutex_);
    auto found = running_.find(root);
    if (found == running_.end()) return;
    stopped = std::move(found->second);
    running_.erase(found);
  }
  stopped->watcher.reset();  // closes its events, so the forwarder ends
}

std::shared_ptr<indexer::watcher::WatcherHandle> RepoWatchers::find(const fs::path& root) const {
  std::lock_guard lock(mutex_);
  auto found = running_.find(root);
  return found == running_.end() ? nullptr : found->second.watcher;
}

}  // namespace zarn::daemon
