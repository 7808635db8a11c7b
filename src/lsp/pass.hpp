#pragma once
// The language-server pass: one repository's files sorted by language, one server at a time over each
// language's files, the edges they report stored in `lsp_edges` (replacing the last pass's) and merged into
// the call graph where no edge joins their two ends yet. At most one server of a pass is alive at once.
// Runs on the calling thread, outside any open transaction.

#include <cstdint>
#include <filesystem>

#include "db/graph_db/graph_db.hpp"

namespace zarn::lsp {

namespace fs = std::filesystem;

// The number of edges stored. `max_files` caps each language's files (0: no cap). Throws when the files
// cannot be listed or the edges cannot be stored; a server that cannot be used only adds no edges.
uint64_t run_lsp_pass(const fs::path& root, uint64_t max_files, const db::GraphDb& db);

// The pass without a cap when `ZARN_LSP` is exactly "auto", else nothing. Its failure is logged. Returns the
// number of edges stored, 0 when it did not run or failed.
uint64_t run_lsp_pass_if_enabled(const fs::path& root, const db::GraphDb& db);

}  // namespace zarn::lsp
