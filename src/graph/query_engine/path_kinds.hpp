#pragma once
// Hits that answer a task badly: agent configuration folders, repository meta files and assets, the
// documentation entries of the index, agents' status notes and dated diary files. The ranked search demotes,
// filters or orders hits by these answers, and matches the paths a task mentions against candidate files.
// Paths are index paths (repository-relative, "/" separated). Pure; any thread.

#include <string_view>

namespace zarn::graph::query_engine {

// Agent-tool folders, `.github/`, licence and instruction files, style sheets, lock files, maps and the like.
bool is_agent_or_asset_path(std::string_view path);

// The five node types of documents: "json_entry", "markdown_link", "json_manifest", "markdown_section",
// "markdown_document" (case-sensitive).
bool is_doc_node_type(std::string_view type);

// The candidate (ASCII-lowercased by the caller) is the file the mention names: equal, a tail of it at a
// "/" boundary, or the same file name.
bool path_matches_mention(std::string_view candidate, std::string_view mention);

// Report, hand-off and status-note names such as "FIX_STATUS.md" or "wip-parser.md".
bool is_report_like_file_name(std::string_view name);

// The stem holds a year-month date such as "2024-03", standing alone between "-" or "_".
bool has_dated_stem(std::string_view name);

}  // namespace zarn::graph::query_engine
