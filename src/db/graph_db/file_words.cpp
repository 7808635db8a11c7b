#include "db/graph_db/file_words.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.hpp"
#include "db/graph_db/query_internal.hpp"
#include "db/graph_db/tokenizer.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kRowOf = "(SELECT rowid FROM file_cache WHERE file_path = ?)";
// A word of the file's path weighs as much as this many of its text: a file's name says what it holds.
constexpr std::string_view kRank = "bm25(files_fts, 0.0, 10.0, 1.0)";

constexpr size_t kMinWholeChars = 2;

// Appends the words of one run of alphanumeric characters.
void add_run(std::string_view run, std::string& words) {
  const std::vector<std::string> parts = tokenize(run);
  for (const std::string& part : parts) words.append(words.empty() ? "" : " ").append(part);
  if (parts.size() > 1 && run.size() >= kMinWholeChars) words.append(" ").append(text::to_lower(run));
}

}  // namespace

std::string file_words(std::string_view text) {
  std::string words;
  size_t run_start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = pos;
    if (!text::is_alphanumeric(text::decode(text, pos))) {
      if (at > run_start) add_run(text.substr(run_start, at - run_start), words);
      run_start = pos;
    }
  }
  if (text.size() > run_start) add_run(text.substr(run_start), words);
  return words;
}

namespace {

std::string insert_sql() {
  return fmt::format("INSERT INTO files_fts (rowid, file_path, path_words, words) VALUES ({}, ?, ?, ?)",
                     kRowOf);
}

std::string delete_sql() {
  return fmt::format("DELETE FROM files_fts WHERE rowid = {}", kRowOf);
}

void insert_words(Statement& insert, std::string_view file_path, std::string_view words) {
  insert.bind_all(file_path, file_path, text::join(tokenize(file_path), " "), words).run();
}

}  // namespace

void store_file_words(const GraphDb& db, std::string_view file_path, std::string_view words) {
  delete_file_words(db, file_path);
  Statement insert = db.connection()->prepare(insert_sql());
  insert_words(insert, file_path, words);
}

void store_files_words(const GraphDb& db, const std::vector<FileWords>& files) {
  if (files.empty()) return;
  Transaction tx(db.pool());
  Statement remove = tx->prepare(delete_sql());
  Statement insert = tx->prepare(insert_sql());
  for (const FileWords& file : files) {
    remove.bind_all(file.file_path).run();
    insert_words(insert, file.file_path, file.words);
  }
  tx.commit();
}

void delete_file_words(const GraphDb& db, std::string_view file_path) {
  db.connection()->prepare(delete_sql()).bind_all(file_path).run();
}

int64_t count_files_with_words(const GraphDb& db) {
  // One row a file, as in the table itself, but a few pages to count instead of every file's words.
  return db.connection()->prepare("SELECT count(*) FROM files_fts_docsize").scalar_integer().value_or(0);
}

int64_t count_files_holding(const GraphDb& db, std::string_view prefix) {
  return db.connection()
      ->prepare("SELECT count(*) FROM files_fts WHERE files_fts MATCH ?")
      .bind_all(fmt::format("words : \"{}\"*", prefix))
      .scalar_integer()
      .value_or(0);
}

std::vector<FileHit> search_file_words(const GraphDb& db, std::string_view match, int64_t limit) {
  std::vector<FileHit> hits;
  if (text::trim(match) == "*" || limit == 0) return hits;
  // A file's row holds all its words, so its path is read only for the files that make the cut: those with
  // the best scores, and every file tied with the last of them, whose paths settle the order.
  std::vector<std::pair<double, int64_t>> ranked;  // (bm25, rowid): smaller is better
  auto lease = db.connection();
  {
    auto rows = lease->prepare(fmt::format("SELECT {}, rowid FROM files_fts WHERE files_fts MATCH ?", kRank))
                    .bind_all(match);
    while (rows.step()) ranked.emplace_back(rows.real(0), rows.integer(1));
  }
  std::sort(ranked.begin(), ranked.end());
  const auto wanted = static_cast<size_t>(limit);
  if (limit > 0 && ranked.size() > wanted) {
    const double last = ranked[wanted - 1].first;
    ranked.erase(std::find_if(ranked.begin() + static_cast<std::ptrdiff_t>(wanted), ranked.end(),
                              [&](const auto& entry) { return entry.first != last; }),
                 ranked.end());
  }
  std::vector<std::pair<double, std::string>> files;
  files.reserve(ranked.size());
  auto path = lease->prepare("SELECT file_path FROM files_fts WHERE rowid = ?");
  for (const auto& [score, rowid] : ranked) {
    path.bind_all(rowid);
    if (path.step()) files.emplace_back(score, path.text(0));
    path.reset();
  }
  std::sort(files.begin(), files.end());
  if (limit > 0 && files.size() > wanted) files.resize(wanted);
  hits.reserve(files.size());
  for (auto& [score, file] : files) hits.push_back({std::move(file), -score});
  return hits;
}

}  // namespace zarn::db
