#pragma once
// The file-level text pool: the index words of each whole file, beside the nodes' own texts, so that code
// outside any symbol (top-level statements, data tables, a body whose symbol names none of a task's words)
// is still found. A file's row is written and removed with its nodes, in the same transaction; it shares
// the rowid of the file's `file_cache` row. Reads and writes on the handle's pool; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::db {

// The words a file is searched by: its index words (`tokenize`), and after the parts of an identifier
// written in camel case the whole identifier, lower-cased, so that "QuerySet" is found as "queryset" too.
std::string file_words(std::string_view text);

// Replaces the words of the file, which must have its `file_cache` row. Throws the database's error.
void store_file_words(const GraphDb& db, std::string_view file_path, std::string_view words);
// Removes the words of the file, before its `file_cache` row goes. Throws the database's error.
void delete_file_words(const GraphDb& db, std::string_view file_path);

// `store_file_words` of each, in one transaction with one statement of each kind. A full index writes its
// files' words this way after the files' other rows: the full-text table writes out what it holds at every
// savepoint, and a file's own savepoint after its words would make each file a segment of its own.
void store_files_words(const GraphDb& db, const std::vector<FileWords>& files);

// How many files have words; how many hold a word starting with `prefix` (letters and digits only).
int64_t count_files_with_words(const GraphDb& db);
int64_t count_files_holding(const GraphDb& db, std::string_view prefix);

struct FileHit {
  std::string file_path;
  double score;  // the negated bm25: larger is better
};

// The files whose words match the FTS5 match text, best first, equal scores by path; "*" finds nothing.
std::vector<FileHit> search_file_words(const GraphDb& db, std::string_view match, int64_t limit);

}  // namespace zarn::db
