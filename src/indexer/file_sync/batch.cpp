#include <chrono>
#include <thread>
#include <unordered_map>

#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/file_words.hpp"
#include "db/sqlite/db_error.hpp"
#include "indexer/batch_sync.hpp"
#include "indexer/file_sync/follow_names.hpp"
#include "indexer/file_sync/read_ahead.hpp"
#include "indexer/file_sync/store.hpp"
#include "indexer/import_reconcile.hpp"
#include "platform/system.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr size_t kFilesPerTransaction = 1000;
constexpr size_t kMaxReaders = 8;
constexpr size_t kReadAheadWindow = 256;
constexpr auto kTransientRetryPause = std::chrono::milliseconds(20);

bool is_transient(const std::exception& error) {
  const auto* db_error = dynamic_cast<const db::DbError*>(&error);
  return db_error && db_error->message().starts_with("no such table:");
}

// Every stored hash at once: the batch holds the lock, so no one else changes them meanwhile.
StoredHashLookup stored_hashes(const db::GraphDb& db) {
  try {
    auto hashes = std::make_shared<std::unordered_map<std::string, std::string>>();
    auto lease = db.connection();
    db::Statement rows = lease->prepare("SELECT file_path, blake3_hash FROM file_cache");
    while (rows.step()) hashes->emplace(rows.text(0), rows.text(1));
    return [hashes](const std::string& relative) -> std::optional<std::string> {
      auto found = hashes->find(relative);
      if (found == hashes->end()) return std::nullopt;
      return found->second;
    };
  } catch (const Error&) {
    return [&db](const std::string& relative) { return db::get_file_hash(db, relative); };
  }
}

// The writing thread's side of a batch: files stored in order, a transaction per chunk.
class BatchWriter {
public:
  BatchWriter(const IncrementalIndexer& indexer, size_t total, const BatchOptions& options)
      : indexer_(indexer),
        total_(total),
        progress_(options.progress),
        store_{.whole_index = options.whole_index} {}

  void add(FileReading reading, const std::function<FileReading()>& read_again) {
    if (!tx_) tx_.emplace(indexer_.db().pool());
    const fs::path path = reading.path;
    try {
      keep(store_once(std::move(reading), read_again, path));
    } catch (const std::exception& e) {
      log::error(kLogTarget,
                 "NOT INDEXED: {} - {}. This file is missing from the index; searches and impact analysis "
                 "cannot see it.",
                 path.string(), e.what());
      ++result_.stats.files_skipped;
      ++result_.stats.files_failed;
      recover_transaction();
    }
    if (++done_ % kFilesPerTransaction == 0) commit();
    if (progress_) progress_(done_, total_);
  }

  BatchSync finish() && {
    commit();
    return std::move(result_);
  }

private:
  FileSync store_once(FileReading reading, const std::function<FileReading()>& read_again,
                      const fs::path& path) {
    try {
      return store_reading(indexer_, std::move(reading), store_);
    } catch (const std::exception& e) {
      if (!is_transient(e)) throw;
    }
    std::this_thread::sleep_for(kTransientRetryPause);
    FileSync sync = store_reading(indexer_, read_again(), store_);
    log::warn(kLogTarget, "Indexed {} on retry after a transient database error", path.string());
    return sync;
  }

  void keep(FileSync sync) {
    result_.stats += sync.stats;
    if (sync.stored) result_.stored.push_back(std::move(*sync.stored));
    if (sync.names) result_.names.push_back(std::move(*sync.names));
    if (sync.words) words_.push_back(std::move(*sync.words));
  }

  // A failure that made SQLite roll back the whole transaction ends the chunk; the next file opens another.
  void recover_transaction() {
    if (indexer_.db().connection()->in_transaction()) return;
    log::warn(kLogTarget,
              "The index rolled back the files stored since the last commit; the next sync "
              "indexes them again");
    tx_.reset();
    forget_uncommitted("the index rolled back a transaction");
  }

  // The chunk's file words go last, so that no file's savepoint follows them (see `store_files_words`).
  void commit() {
    if (!tx_) return;
    try {
      db::store_files_words(indexer_.db(), words_);
      words_.clear();
      tx_->commit();
      committed_ = {result_.stats, result_.stored.size(), result_.names.size()};
    } catch (const std::exception& e) {
      log::error(kLogTarget, "Batch commit failed, its files are indexed again by the next sync: {}",
                 e.what());
      forget_uncommitted(e.what());
    }
    tx_.reset();
  }

  // The files stored since the last commit are not in the index after all: they count as skipped, and the
  // batch says why, so that no caller reports them as indexed.
  void forget_uncommitted(std::string_view why) {
    const uint64_t lost = result_.stats.files_processed - committed_.stats.files_processed;
    const uint64_t skipped = result_.stats.files_skipped;
    const uint64_t failed = result_.stats.files_failed;
    result_.stats = committed_.stats;
    result_.stats.files_skipped = skipped + lost;
    result_.stats.files_failed = failed + lost;
    result_.stored.resize(committed_.stored);
    result_.names.resize(committed_.names);
    words_.clear();
    result_.files_lost += lost;
    if (!result_.loss_reason) result_.loss_reason = std::string(why);
  }

  struct Committed {
    SyncStats stats;
    size_t stored = 0;
    size_t names = 0;
  };

  const IncrementalIndexer& indexer_;
  size_t total_;
  const BatchProgress& progress_;
  StoreOptions store_;
  std::optional<db::Transaction> tx_;
  std::vector<db::FileWords> words_;  // of the files stored since the last commit
  size_t done_ = 0;
  BatchSync result_;
  Committed committed_;
};

uint64_t elapsed_ms(time::Instant since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - since).count();
}

}  // namespace

BatchSync store_file_batch(const IncrementalIndexer& indexer, std::span<const fs::path> paths,
                           const BatchOptions& options) {
  const time::Instant start = time::SteadyClock::now();
  const ReadRules rules = read_rules(indexer.root(), options.from_walk);
  const StoredHashLookup stored_hash = stored_hashes(indexer.db());
  auto read = [&](const fs::path& path) { return read_for_sync(indexer, path, rules, stored_hash); };
  BatchWriter writer(indexer, paths.size(), options);
  {
    ReadAhead pool(paths, read, std::min<size_t>(platform::processor_count(), kMaxReaders), kReadAheadWindow);
    for (size_t i = 0; i < paths.size(); ++i) {
      writer.add(pool.take(i), [&] {
        return read_for_sync(indexer, paths[i], rules, [&](const std::string& relative) {
          return db::get_file_hash(indexer.db(), relative);
        });
      });
    }
  }
  BatchSync result = std::move(writer).finish();
  result.stats.duration_ms = elapsed_ms(start);
  return result;
}

SyncStats sync_file_batch(const IncrementalIndexer& indexer, std::span<const fs::path> paths) {
  const time::Instant start = time::SteadyClock::now();
  BatchSync batch = store_file_batch(indexer, paths);
  // Once every file is stored, so that imports between the files of the batch resolve.
  if (!batch.stored.empty()) {
    const symbol_resolver::SymbolResolver resolver(indexer.root(), indexer.db());
    batch.stats += store_import_edges(indexer.db(), resolver, batch.stored);
  }
  // Outside a transaction: the batch's files are committed, so the call scan may use worker threads.
  if (!batch.names.empty()) batch.stats.edges_added += follow_name_changes(indexer, batch.names);
  batch.stats.duration_ms = elapsed_ms(start);
  return batch.stats;
}

}  // namespace zarn::indexer::incremental
