// The daemon's life from the command line to its orderly end.

#include <fmt/core.h>

#include <functional>
#include <span>
#include <stop_token>
#include <system_error>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"
#include "daemon/background.hpp"
#include "daemon/daemon.hpp"
#include "daemon/hot_add.hpp"
#include "daemon/memory_release.hpp"
#include "daemon/model.hpp"
#include "daemon/open_index.hpp"
#include "daemon/registration.hpp"
#include "daemon/runtime_files.hpp"
#include "daemon/secondary.hpp"
#include "daemon/startup.hpp"
#include "daemon/stop_deadline.hpp"
#include "daemon/watch_loop.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/search_text.hpp"
#include "db/sqlite/connection.hpp"
#include "indexer/watcher/watcher.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"
#include "socket_server/listener.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
// How often the files whose sync could not be stored are looked at; each has its own back-off.
constexpr std::chrono::seconds kSyncRetryPeriod{1};
using socket_server::ServedRepo;

// Unregisters the daemon on every way out once it has registered.
struct Registration {
  fs::path root;
  ~Registration() { unregister_daemon(root); }
};

fs::path claim_path(const fs::path& endpoint) {
  fs::path path = endpoint;
  path += ".daemon";
  return path;
}

// Held for the daemon's whole life, beside its socket: a second daemon that passed the probe at the same
// moment finds it taken and leaves, before it touches a file of ours. Deleted as the daemon ends.
std::optional<platform::FileLock> claim_endpoint(const fs::path& endpoint) {
  platform::ensure_private_folder(endpoint.parent_path());
  std::optional<platform::FileLock> lock = platform::FileLock::try_acquire(claim_path(endpoint));
  if (!lock) return lock;
  lock->remove_when_released();
  lock->set_note(std::to_string(platform::current_pid()));
  return lock;
}

void log_start_settings(const DaemonWorkspace& workspace, const std::vector<fs::path>& excluded) {
  if (!excluded.empty()) {
    std::string list;
    for (const fs::path& path : excluded) list += (list.empty() ? "\"" : ", \"") + path.string() + "\"";
    log::info(kLogTarget, "Excluding {} secondary repo path(s) from primary index: [{}]", excluded.size(),
              list);
  }
  if (workspace.config.filter_secrets)
    log::info(kLogTarget, "SecurityFilter active — skipping built-in secret paths");
}

socket_server::ServerState make_server_state(const DaemonWorkspace& workspace,
                                             std::shared_ptr<db::GraphDb> db) {
  auto repos = std::make_shared<socket_server::Locked<std::vector<ServedRepo>>>(
      std::vector<ServedRepo>{{primary_alias(workspace.root), workspace.root, std::move(db)}});
  socket_server::ServerState state = socket_server::new_server_state(repos, 0, nullptr, std::nullopt);
  socket_server::set_repo_lists(state, workspace.config.priority_paths, workspace.config.depriority_paths);
  state.output_mode = workspace.config.output_mode;
  if (state.output_mode == socket_server::kV2OutputMode) socket_server::set_primary_from_first_repo(state);
  return state;
}

// The start-up sync; a rebuilt database replaces the primary's handle for every reader.
void bring_index_up_to_date(const DaemonWorkspace& workspace, socket_server::ServerState& state,
                            indexer::incremental::IncrementalIndexer indexer) {
  try {
    db::backfill_search_text(indexer.db());
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "search_text backfill failed (non-fatal): {}", error.what());
  }
  note_model_waits_for_sync();
  const std::shared_ptr<db::GraphDb> before = indexer.shared_db();
  indexer = sync_or_rebuild(std::move(indexer), workspace.db_path, workspace.config.query_stemming);
  if (indexer.shared_db() != before) {
    std::vector<ServedRepo> repos = state.repos->read();
    repos.front().db = indexer.shared_db();
    state.repos->replace(std::move(repos));
    if (state.output_mode == socket_server::kV2OutputMode) socket_server::set_primary_from_first_repo(state);
  }
  write_runtime_file(workspace.root, "healthy", "");
}

// The start-up registration: the served list and the registry, as the workspace file has them.
void register_workspace(const DaemonWorkspace& workspace, socket_server::ServerState& state) {
  PrimaryRegistration registration = register_primary_workspace(
      workspace.root, std::const_pointer_cast<db::GraphDb>(state.repos->read().front().db), workspace.config,
      state.repos);
  state.repos->replace(std::move(registration.served));
  state.attached->update([&](socket_server::AttachedServices& attached) {
    attached.workspace_id = std::move(registration.workspace_id);
    attached.registry = std::move(registration.registry);
    attached.cross_repo_edges = registration.cross_repo_edges;
  });
}

// The primary's watcher, then one for each secondary.
void watch_served_repos(RepoWatchers& watchers, std::unique_ptr<indexer::watcher::WatcherHandle> primary,
                        const std::vector<ServedRepo>& served) {
  watchers.adopt(served.front().alias, std::move(primary));
  for (size_t i = 1; i < served.size(); ++i) watchers.start(served[i].alias, served[i].root);
}

// What a stop that ran out of time still does: the run-time files and the endpoint's claim go, and the
// registry forgets the daemon. `daemon.pid`, first of the run-time files, stays as after a kill, so that the
// next daemon reconciles at once the changes that this one's watcher saw and never indexed.
std::function<void()> last_words(const DaemonFileGuard& files, const DaemonWorkspace& workspace) {
  return [paths = files.paths(), root = workspace.root, claim = claim_path(workspace.endpoint)] {
    remove_runtime_files(std::span(paths).subspan(1));
    unregister_daemon(root);
    remove_runtime_files(std::span(&claim, 1));  // while held, as its release does
  };
}

// Stops the periodic tasks one at a time, each after its pass in progress, naming it to the deadline.
void stop_tasks(std::vector<std::unique_ptr<PeriodicTask>>& tasks, StopDeadline& deadline) {
  for (std::unique_ptr<PeriodicTask>& task : tasks) {
    deadline.waiting_for("the periodic task " + task->name());
    task.reset();
  }
}

// From the served socket to the orderly end.
int serve(const DaemonOptions& options, const DaemonWorkspace& workspace, std::stop_source& stop,
          StopDeadline& deadline) {
  platform::return_large_blocks_when_freed(kLargeBlockBytes);
  // Every orderly end removes the process-id file: one still there means that the last daemon was killed,
  // and with it the changes its watcher had seen but not yet indexed.
  const bool after_a_kill =
      platform::file_info(workspace.zarn_dir / "daemon.pid", platform::Links::no_follow).has_value();
  DaemonFileGuard files =
      write_pid_file(workspace.root, {workspace.endpoint, workspace.zarn_dir / "mcp.port",
                                      workspace.zarn_dir / "healthy", workspace.zarn_dir / "daemon.pipe"});
  deadline.set_last_words(last_words(files, workspace));
  trim_log(workspace.root, "zarn.log");
  install_git_hooks(workspace.root);
  std::shared_ptr<db::GraphDb> db =
      open_primary_index(workspace.root, workspace.db_path, workspace.config.query_stemming);
  const std::vector<fs::path> excluded = nested_repo_paths(workspace.root);
  log_start_settings(workspace, excluded);
  indexer::incremental::IncrementalIndexer indexer(workspace.root, db);
  std::error_code ec;
  fs::remove(workspace.zarn_dir / "healthy", ec);
  socket_server::ServerState state = make_server_state(workspace, db);

  platform::Fd listener;
  try {
    listener = socket_server::bind_local_endpoint(workspace.endpoint);
  } catch (const socket_server::BindError& error) {
    if (!error.already_served) throw;
    log::info(kLogTarget, "zarn daemon already serving {} via {} — exiting instead of starting a duplicate",
              workspace.root.string(), workspace.endpoint.string());
    return 0;
  }
  std::jthread server([&](std::stop_token own_stop) {
    socket_server::serve(listener, state, socket_server::Transport::local, std::move(own_stop));
  });
  write_runtime_file(workspace.root, "daemon.pipe", workspace.endpoint.string());
  register_daemon(workspace.root, workspace.endpoint.string());
  Registration registration{workspace.root};

  // Watching before the start-up sync reads the tree: a file saved while it runs, or before the watches
  // were in place, is synced again once the main loop starts, instead of waiting for the reconcile pass.
  std::unique_ptr<indexer::watcher::WatcherHandle> watcher = indexer::watcher::start_watcher(
      workspace.root,
      indexer::watcher::repository_watcher_config(workspace.root, &workspace.config, excluded));
  bring_index_up_to_date(workspace, state, std::move(indexer));
  register_workspace(workspace, state);
  wire_model(state);
  log::info(kLogTarget, "zarn-core daemon started (v{}), watching for changes", options.version);

  WatchChannel channel(kWatchChannelCapacity);
  RepoWatchers watchers(channel);
  const HotAddContext hot_add{.root = workspace.root,
                              .workspace_file = workspace.zarn_dir / "workspace.json",
                              .repos = state.repos,
                              .attached = state.attached,
                              .watchers = &watchers};
  std::vector<std::unique_ptr<PeriodicTask>> tasks =
      start_background_tasks(state, workspace.root, after_a_kill, stop.get_token());
  watch_served_repos(watchers, std::move(watcher), state.repos->read());
  tasks.push_back(start_rule_poller(
      state, workspace.root, [&hot_add] { hot_add_workspace(hot_add); }, stop.get_token()));
  const WatchLoopContext context{.repos = state.repos,
                                 .watcher_for = [&](const fs::path& root) { return watchers.find(root); },
                                 .filter_secrets = workspace.config.filter_secrets,
                                 .unstored = state.unstored};
  // Declared after the context and the channel it uses, so it stops before they go.
  const PeriodicTask retry(
      "sync-retry", Schedule{.first_delay = kSyncRetryPeriod, .period = kSyncRetryPeriod},
      [&](time::SystemTime) { retry_unstored_changes(context, channel, time::SteadyClock::now()); });
  deadline.waiting_for("the main loop's sync in progress");
  run_watch_loop(context, channel, stop.get_token());
  log::info(kLogTarget, "zarn-core daemon stopping");
  stop.request_stop();
  stop_tasks(tasks, deadline);
  deadline.waiting_for("the requests that the connections are answering");
  server.request_stop();
  server.join();
  deadline.waiting_for("the file watchers and the leased connections of the index databases");
  return 0;
}

}  // namespace

int run_daemon(const DaemonOptions& options) {
  std::stop_source stop;
  StopDeadline deadline(kStopLimit);
  platform::StopSignals signals([&](int) {
    stop.request_stop();
    deadline.arm();
  });
  const DaemonWorkspace workspace = resolve_workspace(options.workspace, options.socket);
  std::error_code ec;
  fs::remove(workspace.zarn_dir / "daemon-job-warning", ec);  // no job objects here
  if (std::optional<std::string> served = served_elsewhere(workspace)) {
    log::info(kLogTarget, "{}", *served);
    return 0;
  }
  std::optional<platform::FileLock> claim = claim_endpoint(workspace.endpoint);
  if (!claim) {
    log::info(kLogTarget,
              "zarn daemon already starting for {} via {} — exiting instead of starting a duplicate",
              workspace.root.string(), workspace.endpoint.string());
    return 0;
  }
  return serve(options, workspace, stop, deadline);
}

}  // namespace zarn::daemon
