#include "indexer/file_sync/fill_words.hpp"

#include "base/hash.hpp"
#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/file_words.hpp"
#include "db/sqlite/transaction.hpp"
#include "indexer/file_sync/reading.hpp"
#include "parser/node_secrets.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr std::string_view kFilledKey = "file_words_filled";
constexpr uint64_t kKibibyte = 1024;

struct Stored {
  std::string relative;
  std::string hash;
};

struct Read {
  std::string relative;
  std::string hash;
  std::string words;
};

// The next files after `after`, by path, that hold no words. A file's words share its cache row's rowid.
std::vector<Stored> files_without_words(const db::GraphDb& db, const std::string& after, size_t limit) {
  std::vector<Stored> found;
  auto lease = db.connection();
  auto rows =
      lease
          ->prepare(
              "SELECT c.file_path, c.blake3_hash FROM file_cache c WHERE c.file_path > ? AND NOT "
              "EXISTS (SELECT 1 FROM files_fts w WHERE w.rowid = c.rowid) ORDER BY c.file_path LIMIT ?")
          .bind_all(after, static_cast<int64_t>(limit));
  while (rows.step()) found.push_back({rows.text(0), rows.text(1)});
  return found;
}

// The words of the file as it is on disk, masked as a sync masks them; none unless its bytes are still the
// ones its nodes came from.
std::optional<Read> read_words(const fs::path& root, const Stored& file, uint64_t cap_kb) {
  const fs::path path = root / file.relative;
  if (!utils::starts_with_components(path.lexically_normal(), root)) return std::nullopt;
  std::optional<std::string> bytes;
  try {
    bytes = platform::read_regular_file(path, cap_kb * kKibibyte);
  } catch (const Error& e) {
    log::debug(kLogTarget, "file words not filled for {}: {}", file.relative, e.what());
    return std::nullopt;
  }
  if (!bytes || hash::blake3_hex(*bytes) != file.hash) return std::nullopt;
  return Read{file.relative, file.hash, db::file_words(parser::mask_file_secrets(*bytes, file.relative))};
}

// Stores the words of each file whose cached hash is still the one read; the count stored.
size_t store_batch(const db::GraphDb& db, const std::vector<Read>& batch) {
  size_t stored = 0;
  db::Transaction tx(db.pool());
  auto hash_of = tx->prepare("SELECT blake3_hash FROM file_cache WHERE file_path = ?");
  for (const Read& file : batch) {
    hash_of.bind_all(file.relative);
    const bool current = hash_of.step() && hash_of.text_view(0) == file.hash;
    hash_of.reset();
    if (!current) continue;
    db::store_file_words(db, file.relative, file.words);
    ++stored;
  }
  tx.commit();
  return stored;
}

}  // namespace

FilledWords fill_missing_file_words(const IncrementalIndexer& indexer, size_t batch_files) {
  const db::GraphDb& db = indexer.db();
  FilledWords result;
  if (db::get_meta(db, kFilledKey)) return result;
  const uint64_t cap_kb = read_rules(indexer.root(), false).max_file_size_kb;
  std::string after;
  for (std::vector<Stored> files = files_without_words(db, after, batch_files); !files.empty();
       files = files_without_words(db, after, batch_files)) {
    std::vector<Read> batch;
    for (const Stored& file : files) {
      if (std::optional<Read> read = read_words(indexer.root(), file, cap_kb))
        batch.push_back(std::move(*read));
    }
    const size_t stored = store_batch(db, batch);
    result.filled += stored;
    result.left += files.size() - stored;
    after = files.back().relative;
  }
  db::set_meta(db, kFilledKey, "1");
  if (result.filled + result.left > 0) {
    log::info(kLogTarget, "File pool filled for {} indexed files; {} wait for their next sync", result.filled,
              result.left);
  }
  return result;
}

}  // namespace zarn::indexer::incremental
