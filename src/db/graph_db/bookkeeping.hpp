#pragma once
// The per-file hash cache and the key-value settings of the index. Any thread; writers join the calling
// thread's open `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

// The stored BLAKE3 hash of the file, as given (no normalisation).
std::optional<std::string> get_file_hash(const GraphDb& db, std::string_view file_path);
// Inserts or updates the file's row in place, so that its nodes stay, stamped now. `parse_error_line` is
// the 1-based line of the first syntax error of its last parse; none for a clean one.
void upsert_file_cache(const GraphDb& db, std::string_view file_path, std::string_view hash,
                       int64_t node_count, std::optional<uint32_t> parse_error_line = std::nullopt);

// A file whose last parse met a syntax error: its symbols after the error may be missing.
struct PartlyParsedFile {
  std::string path;
  uint32_t line = 0;  // of the first error
};
struct PartlyParsed {
  std::vector<PartlyParsedFile> first;  // by path, at most the limit asked for
  uint64_t total = 0;
};
// None of them in an index from before the error lines were kept.
PartlyParsed partly_parsed_files(const GraphDb& db, size_t limit);

std::optional<std::string> get_meta(const GraphDb& db, std::string_view key);
void set_meta(const GraphDb& db, std::string_view key, std::string_view value);

}  // namespace zarn::db
