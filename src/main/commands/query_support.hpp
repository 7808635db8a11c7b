#pragma once
// What the single-shot query commands (`skeleton`, `impact`, `flow`) share: the repository they work on, its
// index when there is one, symbols as typed turned into stored fqns, and the texts of a missing symbol and of
// flow paths. Main thread of the command line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "graph/query_engine/flow_paths.hpp"
#include "graph/query_engine/impact_budget.hpp"

namespace zarn::main::commands {

namespace fs = std::filesystem;

// The working folder; throws `Error` when it cannot be read.
fs::path working_folder();
// The repository around the working folder, else the working folder itself.
fs::path working_root();

// The index of `root`, opened (read-only where `.zarn` cannot be written); none when `<root>/.zarn/index.db`
// does not exist, so that a query never creates an index where none was built. Throws the open's `Error`.
std::optional<db::GraphDb> open_existing_index(const fs::path& root);
// What a query says when the root has no index: "No index at {root}. Run `zarn index` first."
std::string no_index_text(const fs::path& root);

// The fqn that a symbol as typed names: normalised ("a.ts::Cls.m" is "a.ts::Cls::m"), then the exact fqn,
// else the shortest fqn of that name in that file, else the one node of the bare name. The normalised text
// when nothing or several match, or without an index. Tells standard error when the result differs from the
// symbol as typed. Never fails.
std::string resolve_symbol_name(const db::GraphDb* index, std::string_view symbol);

// A "Node not found" error with the forms a symbol may take and how to find one; for a bare name that two or
// more indexed symbols share, the error says so and lists them instead. Other errors unchanged.
Error format_symbol_not_found(const Error& error, std::string_view symbol,
                              const db::GraphDb* index = nullptr);

// "Path n (cost: c):" and one "  → name (file)" line a node, then an empty line, as many paths as fit in the
// budget of `limit`; or "No path found between <start> and <end>". On standard output.
void print_logic_paths(const std::vector<graph::query_engine::LogicPath>& paths, std::string_view start,
                       std::string_view end, const graph::query_engine::ImpactLimit& limit);

// One write of the whole text.
void write_out(std::FILE* stream, std::string_view text);

}  // namespace zarn::main::commands
