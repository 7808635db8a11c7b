#pragma once
// The two records of the index: a symbol (`Node`) and a relation between two symbols (`Edge`). Parsing
// produces them, the index stores them as rows, and every query returns them. Plain values: any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace zarn::db {

// One indexed symbol: a file, class, function, method, document section and so on. Fields are in the
// order of the columns of every full-row statement.
struct Node {
  std::string id;
  std::string type;  // "function", "method", "class", "struct", ...
  std::string name;
  std::string fqn;        // "<file>::<Symbol>" or "<file>::<Class>::<member>", unique in the index
  std::string file_path;  // repository-relative, "/" separated
  uint32_t start_line = 0;
  uint32_t end_line = 0;
  std::optional<std::string> signature;
  std::optional<std::string> return_type;
  std::optional<std::string> docstring;
  bool is_exported = false;
  bool is_async = false;
  bool is_test = false;
  std::optional<std::string> raw_body;
  std::optional<std::string> skeleton_standard;
  std::optional<std::string> skeleton_minimal;
  std::string language = "unknown";

  bool operator==(const Node&) const = default;
};

// One relation. Producers leave `id` unset; the index assigns it.
struct Edge {
  std::optional<int64_t> id;
  std::string source_id;
  std::string target_id;
  std::string type;  // "CALLS", "IMPORTS", "CONTAINS", ...
  std::optional<uint32_t> call_site_line;
  float confidence = 1.0f;

  bool operator==(const Edge&) const = default;
};

// An import of a whole folder: an IMPORTS edge from `source_id` to every exported node of the files directly
// in `folder`, kept as this one row and spelled out by the edge reads.
struct FolderImport {
  std::string source_id;
  std::string folder;  // root-relative with a trailing "/"; empty for the root
  std::optional<uint32_t> call_site_line;
  float confidence = 1.0f;

  bool operator==(const FolderImport&) const = default;
};

// The index words of one whole file (`file_words`), under its path.
struct FileWords {
  std::string file_path;
  std::string words;
};

}  // namespace zarn::db
