#include "main/commands/index_watch.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <stop_token>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "db/graph_db/stats.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/reconcile.hpp"
#include "indexer/sync_file.hpp"
#include "indexer/watcher/watcher.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"
#include "platform/stop_signals.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
namespace incremental = indexer::incremental;
using indexer::watcher::WatchEvent;

constexpr std::string_view kLogTarget = "zarn_core";

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// An empty index is built; one that has files is compared with the disk. A stop ends the compare's wait for
// the index lock.
void bring_up_to_date(const incremental::IncrementalIndexer& indexer, const std::stop_token& stop) {
  if (incremental::reindex_required(indexer.db()) || db::get_stats(indexer.db()).file_count == 0) {
    const incremental::SyncStats stats = incremental::full_index_locked(indexer);
    say(fmt::format("Index complete: {} in {}ms", incremental::added_text(stats), stats.duration_ms));
  } else if (size_t changed = incremental::reconcile_with_disk(indexer, stop); changed > 0) {
    say(fmt::format("Brought {} changed file(s) into the index", changed));
  }
}

// Folders go back to the watcher; the rest is synced as the daemon does it, one file or one batch, and a stop
// ends a wait for the index lock as it does the daemon's.
void apply(const WatchEvent& event, const incremental::IncrementalIndexer& indexer,
           indexer::watcher::WatcherHandle& watcher, const std::stop_token& stop) {
  if (event.kind == WatchEvent::Kind::rescan) {
    say(fmt::format("Events were lost: {} file(s) brought back in line",
                    incremental::reconcile_with_disk(indexer, stop)));
    return;
  }
  std::vector<fs::path> files;
  for (const fs::path& path : event.paths) {
    std::optional<platform::FileInfo> info = platform::file_info(path);
    if (info && info->type == platform::FileType::folder) {
      watcher.add_new_dir(path);
      continue;
    }
    if (std::optional<fs::path> parent = utils::parent_of(path)) watcher.add_new_dir(*parent);
    files.push_back(path);
  }
  if (files.empty()) return;
  const incremental::SyncStats stats =
      event.kind == WatchEvent::Kind::single_file
          ? incremental::sync_files_locked(indexer, files.front(), std::nullopt,
                                           incremental::DerivedRefresh::deferred, stop)
          : incremental::incremental_sync_locked(indexer, files, stop);
  if (stats.files_processed == 0 && stats.nodes_removed == 0) return;
  say(files.size() == 1 ? fmt::format("Synced {}", parser::relative_path(files.front(), indexer.root()))
                        : fmt::format("Synced {} changed file(s)", files.size()));
}

}  // namespace

int watch_index(const fs::path& root) {
  std::stop_source stop;
  platform::StopSignals signals([&](int) { stop.request_stop(); });
  incremental::IncrementalIndexer indexer(
      root, std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(root))));
  bring_up_to_date(indexer, stop.get_token());
  std::unique_ptr<indexer::watcher::WatcherHandle> watcher =
      indexer::watcher::start_watcher(root, indexer::watcher::WatcherConfig{});
  say(fmt::format("Watching {} for changes (Ctrl-C to stop)", root.string()));
  while (std::optional<WatchEvent> event = watcher->events()->pop(stop.get_token())) {
    try {
      apply(*event, indexer, *watcher, stop.get_token());
    } catch (const std::exception& e) {
      log::error(kLogTarget, "Sync error: {}", e.what());
    }
  }
  say("Stopped watching");
  return 0;
}

}  // namespace zarn::main::commands
