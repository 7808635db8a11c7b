#pragma once
// The parts of the `index_status` report, each read on its own: the repositories and their sizes, the
// language-server edges, the savings and activity figures, the model back end, the other daemons of this
// user and the active agent sessions. Every reader but the repositories' statistics falls back to a neutral
// value. Any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "base/json_fwd.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server::tools::status {

namespace fs = std::filesystem;

// "repos" and the totals over the served ones. Throws when a served repository's statistics cannot be read.
struct ReposSection {
  Json repos;
  int64_t total_nodes = 0;
  int64_t total_edges = 0;  // stored edge rows
  int64_t total_folder_imports = 0;
  int64_t total_files = 0;
};
// `primary_indexing`: the primary's index is still being built (its first entry says so).
ReposSection repos_section(const ConnectionState& state, bool primary_indexing);

// "YYYY-MM-DDTHH:MM:SS+00:00", or "" for 0, a negative time or one past year 9999.
std::string last_indexed_text(int64_t unix_seconds);

// "lsp_edges", "lsp_resolution", the capsule figures and "ledger", from the primary index.
void add_index_figures(Json& report, const db::GraphDb& db, int64_t now);

// "compression", "llm_mode", "llm_inference", "llm_configured_but_inactive", "llm_inactive_reason".
void add_model_fields(Json& report, const ConnectionState& state, bool healthy_marker);

// Every root of the user's daemon registry but `workspace_root` as {"root", "socket"}.
Json other_daemons(const fs::path& workspace_root);

// Sessions seen in the last four hours, most recent first, at most 32.
Json active_sessions(std::chrono::steady_clock::time_point now);

Json coverage_section(const fs::path& root);

}  // namespace zarn::socket_server::tools::status
