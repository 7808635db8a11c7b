#pragma once
// The further repositories of a workspace that one daemon serves beside its own: each keeps its index,
// index lock, manifest and `zarn.toml`, and shares the daemon's served list and its one watch channel.
// A repository enters service through `start_secondary_repo` (its start-up sync), is then watched through
// `RepoWatchers::start`, and leaves through `RepoWatchers::stop` and its removal from the served list; its
// files on disk are kept. Called from the daemon's start-up thread and its poller thread.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "config/repo_config.hpp"
#include "config/workspace.hpp"
#include "daemon/watch_loop.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::daemon {

namespace fs = std::filesystem;

// The repository's database after its start-up sync; none when it cannot be served now (the cause is
// logged: its lock busy for 120 s, its database failing to open, which is never deleted, or the sync
// failing). Only `filter_secrets` and `query_stemming` of the primary's `config` apply to it. A repository
// without an index gets its first one here. The loaded workspace lists only the members the daemon may
// write into: those inside the workspace root and those the user accepted outside it.
std::shared_ptr<db::GraphDb> start_secondary_repo(const config::ResolvedRepo& repo,
                                                  const config::ZarnConfig& config);

// Hands one repository's watcher events to the main loop, tagged with the repository, until the watcher
// stops or the thread is stopped. A full channel makes it wait; a closed one drops the event.
std::jthread forward_repo_events(const indexer::watcher::WatcherHandle& watcher, WatchChannel& channel,
                                 std::string alias, fs::path root);

// The running watchers of the served repositories, each with its forwarding thread, known by root: a
// secondary may carry the primary's alias, and must not take its watcher. The main loop asks for a watcher
// to hand it new folders; the poller starts and stops secondary ones. Thread-safe.
class RepoWatchers {
public:
  // The channel outlives the watchers.
  explicit RepoWatchers(WatchChannel& channel) : channel_(channel) {}
  ~RepoWatchers();
  RepoWatchers(const RepoWatchers&) = delete;
  RepoWatchers& operator=(const RepoWatchers&) = delete;

  // Watches a secondary repository with the default debounce and its own ignore files, replacing (and
  // stopping) a watcher already kept for the root. A watcher that fails to start is logged and leaves the
  // repository served but unwatched.
  void start(const std::string& alias, const fs::path& root);
  // Keeps a watcher started elsewhere (the primary's), for its root.
  void adopt(const std::string& alias, std::shared_ptr<indexer::watcher::WatcherHandle> watcher);
  // Stops the root's watcher and waits for its forwarder; nothing when there is none.
  void stop(const fs::path& root);
  std::shared_ptr<indexer::watcher::WatcherHandle> find(const fs::path& root) const;

private:
  struct Running {
    std::shared_ptr<indexer::watcher::WatcherHandle> watcher;
    std::jthread forwarder;
  };
  WatchChannel& channel_;
  mutable std::mutex mutex_;
  std::map<fs::path, Running> running_;  // paths compare by component
};

}  // namespace zarn::daemon
