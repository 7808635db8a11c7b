#include "db/graph_db/file_words.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "db/graph_db/query_internal.hpp"
#include "db/graph_db/tokenizer.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kRowOf = "(SELECT rowid FROM file_cache WHERE file_path = ?)";
// A word of the file's path weighs as much as this many of its text: a file's name says what it holds.
constexpr std::string_view kRank = "bm25(files_fts, 0.0, 10.0, 1.0)";

}  // namespace

void store_file_words(const GraphDb& db, std::string_view file_path, std::string_view words) {
  delete_file_words(db, file_path);
  db.connection()
      ->prepare(fmt::format("INSERT INTO files_fts (rowid, file_path, path_words, words) VALUES ({}, ?, ?, ?)",
                            kRowOf))
      .bind_all(file_path, file_path, text::join(tokenize(file_path), " "), words)
      .run();
}

void delete_file_words(const GraphDb& db, std::string_view file_path) {
  db.connection()
      ->prepare(fmt::format("DELETE FROM files_fts WHERE rowid = {}", kRowOf))
      .bind_all(file_path)
      .run();
}

std::vector<FileHit> search_file_words(const GraphDb& db, std::string_view match, int64_t limit) {
  std::vector<FileHit> hits;
  if (text::trim(match) == "*") return hits;
  auto lease = db.connection();
  auto rows = lease
                  ->prepare(fmt::format("SELECT file_path, -{0} FROM files_fts WHERE files_fts MATCH ? "
                                        "ORDER BY {0}, file_path LIMIT ?",
                                        kRank))
                  .bind_all(match, limit);
  while (rows.step()) hits.push_back({rows.text(0), rows.real(1)});
  return hits;
}

}  // namespace zarn::db
