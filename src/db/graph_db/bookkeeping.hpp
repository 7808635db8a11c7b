#pragma once
// The per-file hash cache and the key-value settings of the index. Any thread; writers join the calling
// thread's open `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

// The stored BLAKE3 hash of the file, as given (no normalisation).
std::optional<std::string> get_file_hash(const GraphDb& db, std::string_view file_path);
// Inserts or updates the file's row in place, so that its nodes stay, stamped now.
void upsert_file_cache(const GraphDb& db, std::string_view file_path, std::string_view hash,
                       int64_t node_count);

std::optional<std::string> get_meta(const GraphDb& db, std::string_view key);
void set_meta(const GraphDb& db, std::string_view key, std::string_view value);

}  // namespace zarn::db
