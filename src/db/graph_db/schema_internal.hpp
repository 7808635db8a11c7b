#pragma once
// Pieces of the schema that the migrations and the maintenance of the index share; not for other layers.
// Called while a database is being opened or maintained, on the caller's thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "db/sqlite/pool.hpp"

namespace zarn::db {

// Runs the schema script; true when the file had no `nodes` table before (a fresh database).
bool run_schema_script(Pool& pool);
// The script's statements that create `nodes_fts` and its three triggers, in script order.
std::vector<std::string> nodes_fts_statements();
// The script's statement that creates `files_fts`.
std::vector<std::string> files_fts_statements();
// The script's statements that create the named indexes, in script order.
std::vector<std::string> index_statements(std::span<const std::string_view> names);
bool has_column(Pool& pool, std::string_view table, std::string_view column);

}  // namespace zarn::db
