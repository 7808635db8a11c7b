#pragma once
// What an index holds, in a form two indexes can be compared by: every file with its content hash, every
// node by file, name, type and lines, and every edge by the names at its ends, its type, call-site line and
// confidence (never by ids, which are random). Tests that change a repository and sync it compare against a
// fresh full index of the same files. One thread.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zarn::db {
class GraphDb;
}

namespace zarn::testing {

namespace fs = std::filesystem;

struct IndexContent {
  std::vector<std::string> files;  // "path hash", by path
  std::vector<std::string> nodes;  // "file fqn type:start-end", by file, line and name
  std::vector<std::string> edges;  // "source -> target TYPE line confidence", sorted
  bool operator==(const IndexContent&) const = default;
};

void PrintTo(const IndexContent& content, std::ostream* out);

// The lines of `actual` missing from `expected` ("+ ...") and those of `expected` missing from it ("- ..."),
// files, nodes and edges in turn: empty when the two are equal.
std::vector<std::string> drift(const IndexContent& actual, const IndexContent& expected);

// Reads `<root>/.zarn/index.db`.
IndexContent read_index(const fs::path& root);
IndexContent read_index(const db::GraphDb& db);

// "ok" when SQLite's integrity check and the full-text tables' own checks all pass; else what failed.
std::string index_integrity(const fs::path& root);

// Copies the tree of `root` without `.git` and `.zarn` and indexes the copy from nothing with the real
// program.
IndexContent fresh_index_of(const fs::path& root);

}  // namespace zarn::testing
