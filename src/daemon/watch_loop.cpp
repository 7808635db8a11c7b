#include "daemon/watch_loop.hpp"

#include <functional>
#include <vector>

#include "base/log.hpp"
#include "config/path_filters.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/file_hash.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/indexer.hpp"
#include "indexer/reconcile.hpp"
#include "indexer/sync_file.hpp"
#include "indexer/watcher/watcher.hpp"
#include "memory/sessions.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
using indexer::watcher::WatchEvent;

constexpr std::string_view kInsertFileChange =
    "INSERT INTO file_changes (file_path, change_type, old_hash, new_hash, detected_at, session_id, "
    "repo_alias)\n         VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id";

// The served repository at `root`, its handle as the daemon that owns it writes through it.
std::shared_ptr<db::GraphDb> served_db(const socket_server::SharedRepos& repos, const fs::path& root) {
  for (const socket_server::ServedRepo& repo : repos->read()) {
    if (repo.root == root) return std::const_pointer_cast<db::GraphDb>(repo.db);
  }
  return nullptr;
}

std::optional<std::string> current_hash(const fs::path& path) {
  try {
    return indexer::incremental::hash_file(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A folder goes to the watcher and is done with; for anything else its parent goes, so that a folder made
// together with its first file is watched as well. True for a folder.
bool pass_on_folder(const WatchLoopContext& context, const fs::path& root, const fs::path& path) {
  const std::shared_ptr<indexer::watcher::WatcherHandle> watcher = context.watcher_for(root);
  std::optional<platform::FileInfo> info = platform::file_info(path);
  const bool folder = info && info->type == platform::FileType::folder;
  if (watcher) {
    if (folder) {
      watcher->add_new_dir(path);
    } else if (std::optional<fs::path> parent = utils::parent_of(path)) {
      watcher->add_new_dir(*parent);
    }
  }
  return folder;
}

void note_outcome(indexer::UnstoredChanges& unstored, const std::vector<fs::path>& files, bool stored) {
  const time::Instant now = time::SteadyClock::now();
  for (const fs::path& path : files) {
    if (stored) {
      unstored.stored(path);
    } else {
      unstored.failed(path, now);
    }
  }
}

}  // namespace

std::optional<int64_t> record_file_change(const db::GraphDb& db, const fs::path& root,
                                          const std::string& alias, const fs::path& path,
                                          time::SystemTime now) {
  const std::string relative = parser::relative_path(path, root);
  if (relative.starts_with(".zarn/")) return std::nullopt;
  std::optional<std::string> stored;
  try {
    stored = db::get_file_hash(db, relative);
  } catch (const std::exception&) {
  }
  std::optional<std::string> fresh = current_hash(path);
  if (stored && fresh == stored) return std::nullopt;
  try {
    return db.connection()
        ->prepare(kInsertFileChange)
        .bind_all(relative, stored ? "modified" : "created", stored, fresh, time::unix_seconds(now),
                  memory::active_session_id(db), alias)
        .scalar_integer();
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to log file change: {}", error.what());
    return std::nullopt;
  }
}

void handle_watch_event(const WatchLoopContext& context, const RepoWatchEvent& message,
                        std::stop_token stop) {
  std::shared_ptr<db::GraphDb> db = served_db(context.repos, message.root);
  if (!db) return;  // unloaded since the change was seen
  const indexer::incremental::IncrementalIndexer indexer =
      indexer::incremental::with_security_filter(indexer::incremental::IncrementalIndexer(message.root, db),
                                                 config::secret_path_globs(context.filter_secrets));
  const WatchEvent& event = message.event;
  if (event.kind == WatchEvent::Kind::rescan) {
    try {
      indexer::incremental::reconcile_with_disk(indexer, stop);
    } catch (const std::exception& error) {
      log::error(kLogTarget, "Rescan reconcile error: {}", error.what());
    }
    return;
  }
  if (event.kind == WatchEvent::Kind::single_file) {
    const fs::path& path = event.paths.front();
    if (pass_on_folder(context, message.root, path)) return;
    std::optional<int64_t> change_id =
        record_file_change(*db, message.root, message.alias, path, time::SystemClock::now());
    try {
      indexer::incremental::sync_files_locked(indexer, path, change_id,
                                              indexer::incremental::DerivedRefresh::deferred, stop);
      context.unstored->stored(path);
    } catch (const std::exception& error) {
      log::error(kLogTarget, "Sync error for {}: {}; it is tried again", path.string(), error.what());
      context.unstored->failed(path, time::SteadyClock::now());
    }
    return;
  }
  std::vector<fs::path> files;
  for (const fs::path& path : event.paths) {
    if (!pass_on_folder(context, message.root, path)) files.push_back(path);
  }
  if (files.empty()) return;
  // The batch does not say which of its files failed: all are tried again, and the unchanged ones are
  // quickly found so.
  try {
    const indexer::incremental::SyncStats stats =
        indexer::incremental::incremental_sync_locked(indexer, files, stop);
    note_outcome(*context.unstored, files, stats.files_failed == 0);
  } catch (const std::exception& error) {
    log::error(kLogTarget, "Batch sync error: {}; its files are tried again", error.what());
    note_outcome(*context.unstored, files, false);
  }
}

void retry_unstored_changes(const WatchLoopContext& context, WatchChannel& channel, time::Instant now) {
  std::vector<fs::path> due = context.unstored->take_due(now);
  if (due.empty()) return;
  for (const socket_server::ServedRepo& repo : context.repos->read()) {
    std::vector<fs::path> files;
    std::erase_if(due, [&](const fs::path& path) {
      if (!utils::starts_with_components(path, repo.root)) return false;
      files.push_back(path);
      return true;
    });
    if (files.empty()) continue;
    log::info(kLogTarget, "Retrying the sync of {} file(s) of {} that could not be stored", files.size(),
              repo.alias);
    channel.try_push(RepoWatchEvent{.alias = repo.alias,
                                    .root = repo.root,
                                    .event = {.kind = WatchEvent::Kind::batch, .paths = std::move(files)}});
  }
  // What no served repository holds any more is not tried again.
  for (const fs::path& path : due) context.unstored->stored(path);
}

void run_watch_loop(const WatchLoopContext& context, WatchChannel& channel, std::stop_token stop) {
  while (std::optional<RepoWatchEvent> message = channel.pop(stop)) {
    try {
      handle_watch_event(context, *message, stop);
    } catch (const std::exception& error) {
      log::error(kLogTarget, "Watch event failed: {}", error.what());
    }
  }
}

}  // namespace zarn::daemon
