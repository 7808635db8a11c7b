#pragma once
// The daemon's main loop over its repositories' file changes: one message at a time from the watch channel,
// so syncs never overlap. A folder goes back to its repository's watcher; a single changed file is recorded
// in `file_changes` for agent memory and synced with that record's id, so the sync can store the symbol
// differences against it; a batch is synced in one incremental sync and records nothing. The repository's
// database is looked up in the served list for every message, so a database rebuilt under the daemon takes
// the next change. Runs on the daemon's main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/bounded_queue.hpp"
#include "base/time.hpp"
#include "indexer/unstored_changes.hpp"
#include "indexer/watcher/debounce.hpp"
#include "socket_server/state.hpp"

namespace zarn::indexer::watcher {
class WatcherHandle;
}

namespace zarn::daemon {

namespace fs = std::filesystem;

inline constexpr size_t kWatchChannelCapacity = 2048;

// One change of one served repository, as its forwarder hands it on.
struct RepoWatchEvent {
  std::string alias;
  fs::path root;
  indexer::watcher::WatchEvent event;
};

using WatchChannel = BoundedQueue<RepoWatchEvent>;

// Records one changed file of the repository at `root` in its `file_changes`; the new row's id, or none
// when nothing changed, the path lies under `.zarn/`, or the row could not be written (logged).
std::optional<int64_t> record_file_change(const db::GraphDb& db, const fs::path& root,
                                          const std::string& alias, const fs::path& path,
                                          time::SystemTime now);

// What the loop needs besides the messages: the served list, the watcher that takes the new folders of
// each repository (by root; a repository without one gets none), the primary configuration's
// `filter_secrets`, and the record of the files whose sync could not be stored, which the loop keeps and
// `retry_unstored_changes` hands back to it. That one switch decides the secret-file filter of every served
// repository, as it did at their start-up, so a member's own `zarn.toml` never lets its secret files in.
struct WatchLoopContext {
  socket_server::SharedRepos repos;
  std::function<std::shared_ptr<indexer::watcher::WatcherHandle>(const fs::path& root)> watcher_for;
  bool filter_secrets = true;
  std::shared_ptr<indexer::UnstoredChanges> unstored = std::make_shared<indexer::UnstoredChanges>();
};

// Puts the files due for another try at `now` on the channel, one batch for each served repository; a
// full channel leaves them to the next try.
void retry_unstored_changes(const WatchLoopContext& context, WatchChannel& channel, time::Instant now);

// Handles one message; a failure is logged and never leaves this call. A `stop` requested while the sync
// waits for the index lock leaves the change to the next start.
void handle_watch_event(const WatchLoopContext& context, const RepoWatchEvent& message,
                        std::stop_token stop = {});

// Takes messages until the channel is closed and drained or `stop` is requested.
void run_watch_loop(const WatchLoopContext& context, WatchChannel& channel, std::stop_token stop);

}  // namespace zarn::daemon
