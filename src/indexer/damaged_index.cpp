#include "indexer/damaged_index.hpp"

#include <fmt/core.h>

#include <system_error>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_swap.hpp"
#include "indexer/full_index.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// "20261229T100012Z": the UTC second, in characters that every file system takes.
std::string file_stamp(time::SystemTime now) {
  std::string stamp;
  for (char c : time::format_rfc3339_utc(now)) {
    if (c == '.') break;
    if (c != '-' && c != ':') stamp += c;
  }
  if (!stamp.ends_with('Z')) stamp += 'Z';
  return stamp;
}

}  // namespace

MovedIndex move_damaged_index(const fs::path& db_path, bool query_stemming, time::SystemTime now) {
  MovedIndex moved;
  std::error_code error;
  const bool present = fs::exists(db_path, error);
  if (present) {
    moved.moved_to = db::move_damaged_aside(db_path, file_stamp(now));
  } else {
    // The log and shared memory of a file that is gone belong to nothing, and a new file beside them would
    // fail to open; connections still open on the old file keep what they mapped.
    db::remove_database_files(db_path);
  }
  moved.db = std::make_shared<db::GraphDb>(db::GraphDb::connect(db_path));
  moved.db->set_query_stemming(query_stemming);
  if (present) moved.memory_rows = db::carry_memory_rows(*moved.db, moved.moved_to);
  return moved;
}

RebuiltIndex rebuild_damaged_index(const IncrementalIndexer& rules, const fs::path& db_path,
                                   bool query_stemming, time::SystemTime now) {
  RebuiltIndex rebuilt{move_damaged_index(db_path, query_stemming, now)};
  rebuilt.stats = run_full_index(with_database(rules, rebuilt.db));
  log::warn(kLogTarget, "{}", rebuilt_index_note(rebuilt));
  return rebuilt;
}

std::string rebuilt_index_note(const RebuiltIndex& rebuilt) {
  if (rebuilt.moved_to.empty()) return "The index was missing: rebuilt it";
  return fmt::format(
      "The index was damaged: moved it to {}, carried {} memory rows into a new one and rebuilt it",
      rebuilt.moved_to.string(), rebuilt.memory_rows);
}

}  // namespace zarn::indexer::incremental
