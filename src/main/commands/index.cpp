#include "main/commands/index.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/rfc3339.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "config/repo_config.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/stats.hpp"
#include "indexer/damaged_index.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/sync_file.hpp"
#include "main/commands/index_git_modes.hpp"
#include "main/commands/index_watch.hpp"
#include "main/commands/oversized.hpp"
#include "multi_repo/workspace_index.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
namespace incremental = indexer::incremental;
namespace index_lock = indexer::index_lock;

constexpr std::string_view kLogTarget = "zarn_core_lib::main::index";
constexpr size_t kProgressWidth = 30;

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A bar redrawn in place on standard error, only for a person watching a terminal.
class ProgressBar {
public:
  ProgressBar() : shown_(platform::is_terminal(STDERR_FILENO)) {}
  ~ProgressBar() {
    if (drawn_) std::fputs("\n", stderr);
  }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  incremental::BatchProgress callback() {
    if (!shown_) return {};
    return [this](size_t done, size_t total) { draw(done, total); };
  }

private:
  void draw(size_t done, size_t total) {
    const size_t filled = total == 0 ? kProgressWidth : done * kProgressWidth / total;
    if (drawn_ && filled == last_filled_ && done != total) return;
    last_filled_ = filled;
    drawn_ = true;
    std::string bar(filled, '#');
    bar.resize(kProgressWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu files", bar.c_str(), done, total);
    std::fflush(stderr);
  }

  bool shown_;
  bool drawn_ = false;
  size_t last_filled_ = 0;
};

struct Mode {
  bool given;
  std::string_view flag;
};

void check_one_mode(const Index& command) {
  const std::array<Mode, 5> modes{{{command.watch, "--watch"},
                                   {command.finalize, "--finalize"},
                                   {command.merge_recover, "--merge-recover"},
                                   {command.checkout_sync, "--checkout-sync"},
                                   {command.status, "--status"}}};
  std::vector<std::string_view> given;
  for (const Mode& mode : modes) {
    if (mode.given) given.push_back(mode.flag);
  }
  if (given.size() > 1) {
    throw Error::format("{} and {} cannot be used together: give one mode at a time", given[0], given[1]);
  }
}

bool holds_index(const fs::path& folder) {
  return utils::path_exists(utils::index_db_path(folder));
}

// The repository that holds `start`, found from its nearest folder that still exists.
std::optional<fs::path> repository_of(fs::path start) {
  while (!utils::path_exists(start)) {
    std::optional<fs::path> up = utils::parent_of(start);
    if (!up) return std::nullopt;
    start = *up;
  }
  return utils::find_repo_root(start);
}

// The folder whose index `start` belongs to, as every other command finds it: inside a repository, the
// nearest folder from `start` up with an index, else the repository's root, so that `index` run in a
// subfolder brings the repository's one index up to date instead of starting a second one beside it.
// Outside any repository, `start` itself: an index left in a shared folder above (a stray `/tmp/.zarn`)
// never takes it over.
fs::path index_root(const fs::path& start) {
  const std::optional<fs::path> repository = repository_of(start);
  if (!repository) return start;
  if (std::optional<fs::path> root = utils::nearest_folder(start, holds_index)) return *root;
  return *repository;
}

fs::path root_of_folder(const fs::path& folder) {
  return index_root(folder);
}

// The repository a file belongs to, whether or not the file (or its folder) is still there.
fs::path root_of_file(const fs::path& file) {
  return index_root(utils::parent_of(file).value_or(file.parent_path()));
}

std::shared_ptr<db::GraphDb> open_index(const fs::path& root) {
  return std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(root)));
}

// The workspace's other repositories, each into its own index; one that fails does not stop the others.
int index_other_repos(const fs::path& root) {
  std::vector<std::string> failed;
  for (const config::ResolvedRepo& repo : multi_repo::other_workspace_repos(root)) {
    try {
      multi_repo::repair_parent_ref(repo.repo_path, root / ".zarn" / "workspace.json");
      const incremental::SyncStats stats = multi_repo::index_secondary_repo(repo.repo_path);
      print(fmt::format("Index complete ({}): {} in {}ms\n", repo.alias, incremental::added_text(stats),
                        stats.duration_ms));
      print_oversized_skips(repo.repo_path);
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "Could not index {} ({}): {}", repo.alias, repo.repo_path.string(), e.what());
      failed.push_back(repo.alias);
    }
  }
  if (!failed.empty()) {
    throw Error::format("{} of the workspace's repositories could not be indexed: {}", failed.size(),
                        text::join(failed, ", "));
  }
  return 0;
}

bool damaged(const std::exception& error) {
  return db::health_from_error(error) == db::DbHealth::Corrupt;
}

// A damaged index is moved aside and rebuilt with the memory it still holds, as the daemon does.
incremental::SyncStats rebuild_damaged(const fs::path& root) {
  index_lock::IndexLockGuard lock =
      index_lock::acquire_unbounded(root, index_lock::role::kCorruptionRecovery);
  const incremental::IncrementalIndexer rules(root, nullptr);
  const incremental::RebuiltIndex rebuilt = incremental::rebuild_damaged_index(
      rules, utils::index_db_path(root), config::load_repo_config(root).query_stemming,
      time::SystemClock::now());
  print(incremental::rebuilt_index_note(rebuilt) + "\n");
  return rebuilt.stats;
}

std::optional<incremental::SyncStats> index_if_sound(const fs::path& root,
                                                     std::optional<std::string>& rebuild_reason) {
  std::shared_ptr<db::GraphDb> db;
  try {
    db = open_index(root);
  } catch (const std::exception& e) {
    if (damaged(e)) return std::nullopt;
    throw;
  }
  if (db::probe_health(*db, db::ProbeDepth::Pages) == db::DbHealth::Corrupt) return std::nullopt;
  incremental::IncrementalIndexer indexer(root, std::move(db));
  rebuild_reason = incremental::reindex_required(indexer.db());
  try {
    ProgressBar bar;
    return incremental::full_index_locked(indexer, bar.callback());
  } catch (const std::exception& e) {
    if (damaged(e)) return std::nullopt;
    throw;
  }
}

int full_index(const fs::path& root) {
  std::optional<std::string> rebuild_reason;
  std::optional<incremental::SyncStats> sound = index_if_sound(root, rebuild_reason);
  const incremental::SyncStats stats = sound ? *sound : rebuild_damaged(root);
  if (rebuild_reason) print(incremental::schema_rebuild_note(*rebuild_reason) + "\n");
  print(fmt::format("Index complete: {} in {}ms\n", incremental::added_text(stats), stats.duration_ms));
  print_oversized_skips(root);
  return index_other_repos(root);
}

// A file that is gone leaves the index with its nodes (a folder that is gone, with every file below it);
// a path the index never held is an error.
int sync_file(const fs::path& file, const std::string& as_given) {
  const bool gone = !platform::file_info(file);
  const fs::path root = root_of_file(file);
  if (gone && !holds_index(root)) throw Error::format("{} does not exist", as_given);
  incremental::IncrementalIndexer indexer(root, open_index(root));
  // A refresh left to a trailing thread would die with the process: the derived passes run before it ends.
  const incremental::SyncStats stats =
      incremental::sync_files_locked(indexer, file, std::nullopt, incremental::DerivedRefresh::now);
  const std::string relative = parser::relative_path(file, root);
  if (gone) {
    if (stats.nodes_removed == 0 && stats.files_processed == 0)
      throw Error::format("{} does not exist, and the index holds nothing of it", as_given);
    print(fmt::format("Removed {} from the index: {} nodes\n", relative, stats.nodes_removed));
  } else if (stats.files_processed > 0) {
    print(fmt::format("Indexed {}: {} nodes\n", relative, stats.nodes_added));
  } else {
    print(fmt::format("{} not re-indexed: unchanged, or not a file the index takes\n", relative));
  }
  return 0;
}

std::string age_text(int64_t seconds) {
  if (seconds < 60) return fmt::format("{}s", seconds);
  if (seconds < 3600) return fmt::format("{}m", seconds / 60);
  if (seconds < 86400) return fmt::format("{}h", seconds / 3600);
  return fmt::format("{}d", seconds / 86400);
}

// The files whose last parse met a syntax error, the first of them by name.
std::string partly_parsed_text(const db::GraphDb& db) {
  constexpr size_t kListed = 10;
  const db::PartlyParsed partly = db::partly_parsed_files(db, kListed);
  if (partly.total == 0) return "";
  std::string text =
      fmt::format("  Partly parsed: {} file(s) with a syntax error; their symbols after it may be missing\n",
                  partly.total);
  for (const db::PartlyParsedFile& file : partly.first)
    text += fmt::format("    - {} (line {})\n", file.path, file.line);
  if (partly.total > partly.first.size())
    text +=
        fmt::format("    … +{} more (full list: .zarn/coverage.json)\n", partly.total - partly.first.size());
  return text;
}

int print_status(const fs::path& root) {
  const fs::path db_path = utils::index_db_path(root);
  if (!platform::file_info(db_path)) {
    throw Error::format("No index at {}: run `zarn index` there first", root.string());
  }
  const db::GraphDb db = db::GraphDb::open_read_only(db_path);
  const db::IndexStats stats = db::get_stats(db);
  std::string text = fmt::format("Index of {}\n  {}\n", root.string(), db::counts_text(stats));
  text += partly_parsed_text(db);
  const std::string commit = db::get_meta(db, "indexed_at_commit").value_or("");
  text += fmt::format("  Commit: {}\n", commit.empty() ? "unknown" : commit);
  const std::optional<std::string> stamp = db::get_meta(db, "indexed_at_ts");
  const std::optional<int64_t> built = stamp ? time::parse_rfc3339_seconds(*stamp) : std::nullopt;
  if (built) {
    const int64_t age = std::max<int64_t>(0, time::unix_seconds(time::SystemClock::now()) - *built);
    text += fmt::format("  Indexed: {} ({} ago)\n", *stamp, age_text(age));
  } else {
    text += "  Indexed: never\n";
  }
  // A `.zarn` that cannot be written has no lock to take, and nothing can index in it.
  const bool lock_free = !platform::may_write_in(root / ".zarn") ||
                         index_lock::acquire(root, index_lock::role::kIndexStatus, index_lock::kStatusWait);
  if (incremental::full_index_pending(db)) {
    text += lock_free
                ? "  Pending: a full index did not finish; the next sync or `zarn index` runs it again\n"
                : "  Pending: a full index is under way (or was cut short); the figures above are the index "
                  "it replaces\n";
  }
  if (lock_free) {
    text += "  Lock: free\n";
  } else {
    text += fmt::format("  Lock: busy{}\n", index_lock::describe_holder(root / ".zarn" / "index.lock"));
  }
  print(text);
  return 0;
}

}  // namespace

int index(const Index& command) {
  check_one_mode(command);
  const fs::path given = command.dir.value_or(fs::current_path());
  std::optional<platform::FileInfo> info = platform::file_info(given);
  if (!info) {
    // Only a path to sync may be gone: its rows are what is left of it.
    if (command.status || command.watch || is_git_mode(command))
      throw Error::format("{} does not exist", given.string());
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(fs::absolute(given), ec);
    return sync_file(ec ? fs::absolute(given) : path, given.string());
  }
  const fs::path target = utils::canonical_or_self(fs::absolute(given));
  const fs::path root =
      info->type == platform::FileType::folder ? root_of_folder(target) : root_of_file(target);
  if (command.status) return print_status(root);
  if (command.watch) return watch_index(root);
  if (is_git_mode(command)) return run_git_mode(command, root);
  if (info->type == platform::FileType::folder) return full_index(root);
  return sync_file(target, given.string());
}

}  // namespace zarn::main::commands
