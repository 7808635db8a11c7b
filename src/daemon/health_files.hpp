#pragma once
// The small file steps of the health check and its recovery, each of which decides an outcome and never
// fails: the empty marker, the health's text, opening the primary index as the daemon opens it. Any
// thread.

#include <filesystem>
#include <memory>
#include <string_view>

#include "db/graph_db/maintenance.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

// The empty marker, written whole through a temporary file so that nothing planted at the path is followed.
// A failure is ignored.
void write_marker(const fs::path& marker);

// "Ok", "Corrupt" or "Inaccessible".
std::string_view health_text(db::DbHealth health);

// Opens (creating when missing) the index at `db_path`, with query stemming as the root's configuration
// sets it. Throws `Error`.
std::shared_ptr<db::GraphDb> open_primary_index(const fs::path& root, const fs::path& db_path);

}  // namespace zarn::daemon
