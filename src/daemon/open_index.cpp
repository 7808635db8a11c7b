#include "daemon/open_index.hpp"

#include <fmt/core.h>

#include <array>
#include <future>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/search_text.hpp"
#include "indexer/damaged_index.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/index_lock.hpp"
#include "platform/thread_name.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

constexpr std::array kLockedTexts = {std::string_view("database is locked"),
                                     std::string_view("database table is locked")};

// Lower-case texts of failures that leave the database file as it was: SQLite's own words for a busy,
// full, unreadable, unwritable or memory-starved database, the system's for the same, and ours for a walk
// or an index lock that failed.
constexpr std::array kSparingTexts = {
    std::string_view("database is locked"),
    std::string_view("database table is locked"),
    std::string_view("disk i/o error"),
    std::string_view("database or disk is full"),
    std::string_view("no space left on device"),
    std::string_view("disk quota exceeded"),
    std::string_view("unable to open database file"),
    std::string_view("attempt to write a readonly database"),
    std::string_view("read-only file system"),
    std::string_view("access permission denied"),
    std::string_view("permission denied"),
    std::string_view("operation not permitted"),
    std::string_view("out of memory"),
    std::string_view("cannot allocate memory"),
    std::string_view("too many open files"),
    std::string_view("refusing to walk"),
    std::string_view("cannot acquire index lock"),
    std::string_view("waiting for a connection to"),
};

std::vector<std::string> chain_texts(const std::exception& error) {
  std::vector<std::string> texts{text::to_lower(error.what())};
  if (const auto* zarn_error = dynamic_cast<const Error*>(&error)) {
    for (const std::string& cause : zarn_error->causes()) texts.push_back(text::to_lower(cause));
  }
  return texts;
}

template <size_t N>
bool chain_mentions(const std::exception& error, const std::array<std::string_view, N>& needles) {
  for (const std::string& line : chain_texts(error)) {
    for (std::string_view needle : needles) {
      if (line.find(needle) != std::string::npos) return true;
    }
  }
  return false;
}

std::shared_ptr<db::GraphDb> connect(const fs::path& db_path, bool query_stemming) {
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::connect(db_path));
  db->set_query_stemming(query_stemming);
  return db;
}

}  // namespace

bool is_database_locked(const std::exception& error) {
  return chain_mentions(error, kLockedTexts);
}

bool failure_spares_index(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::system_error*>(&error) ||
      dynamic_cast<const fs::filesystem_error*>(&error)) {
    return true;
  }
  return chain_mentions(error, kSparingTexts);
}

std::shared_ptr<db::GraphDb> open_primary_index(const fs::path& root, const fs::path& db_path,
                                                bool query_stemming) {
  indexer::index_lock::IndexLockGuard lock =
      indexer::index_lock::acquire_unbounded(root, indexer::index_lock::role::kDaemonStartup);
  log::info(kLogTarget, "Opening database at {}", db_path.string());
  try {
    return connect(db_path, query_stemming);
  } catch (const std::exception& error) {
    if (is_database_locked(error)) {
      throw Error(error.what())
          .context("Index DB is locked by another process — not deleting a live DB; retry shortly");
    }
    if (failure_spares_index(error)) {
      throw Error(error.what())
          .context(
              "Index DB could not be opened for a reason outside the file — not deleting it; fix the cause "
              "and "
              "restart the daemon");
    }
    log::warn(kLogTarget,
              "Index DB failed to open ({}); moving it aside and recreating — a full re-index will follow",
              error.what());
  }
  std::error_code ec;
  fs::remove(db_path.parent_path() / "manifest.json", ec);
  indexer::incremental::MovedIndex moved =
      indexer::incremental::move_damaged_index(db_path, query_stemming, time::SystemClock::now());
  if (!moved.moved_to.empty()) {
    log::warn(kLogTarget, "Moved the damaged index to {} and carried {} memory rows into a new one",
              moved.moved_to.string(), moved.memory_rows);
  }
  return std::move(moved.db);
}

indexer::incremental::IncrementalIndexer sync_or_rebuild(indexer::incremental::IncrementalIndexer indexer,
                                                         const fs::path& db_path, bool query_stemming) {
  const bool manifest_found = utils::path_exists(indexer.root() / ".zarn" / "manifest.json");
  // Every page of the tables the tools read, once: damage that no start-up step happens to read would
  // otherwise be served until a tool meets it. The probe reads the file while the sync walks the tree, and
  // both end before the index is served; a damaged index is rebuilt whatever the sync did to it.
  std::future<db::DbHealth> pages = std::async(std::launch::async, [db = indexer.shared_db()] {
    platform::set_current_thread_name("page-probe");
    return db::probe_health(*db, db::ProbeDepth::Pages);
  });
  std::optional<std::string> failure;
  bool failure_spares = false;
  try {
    if (std::optional<std::string> reason = indexer::incremental::sync_on_startup(indexer, manifest_found)) {
      log::debug(kLogTarget, "primary repo ran a full index for the pending rebuild ({})", *reason);
    }
  } catch (const std::exception& error) {
    failure = error.what();
    failure_spares = failure_spares_index(error);
  }
  if (pages.get() == db::DbHealth::Corrupt) {
    log::warn(kLogTarget, "Index DB has damaged pages — rebuilding from scratch");
  } else if (!failure) {
    return indexer;
  } else if (failure_spares) {
    throw Error(*failure).context("Initial index failed for a reason outside the index DB — not rebuilding");
  } else {
    log::warn(kLogTarget,
              "Initial index failed ({}); assuming a corrupted index DB — rebuilding from scratch", *failure);
  }
  indexer::index_lock::IndexLockGuard lock =
      indexer::index_lock::acquire_unbounded(indexer.root(), indexer::index_lock::role::kCorruptionRecovery);
  indexer.shared_db()->close();
  indexer::incremental::RebuiltIndex rebuilt =
      indexer::incremental::rebuild_damaged_index(indexer, db_path, query_stemming, time::SystemClock::now());
  log::info(kLogTarget, "Corruption recovery complete: {}",
            indexer::incremental::rebuilt_index_note(rebuilt));
  return indexer::incremental::with_database(std::move(indexer), std::move(rebuilt.db));
}

}  // namespace zarn::daemon
