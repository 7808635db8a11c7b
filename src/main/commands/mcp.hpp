#pragma once
// `zarn mcp [--workspace PATH] [--proxy]`: the MCP server that an agent starts as its child. Settles the
// workspace, asks once whether its daemon answers, and then serves standard input and output until input
// ends: through the daemon (proxy mode) or with the index opened in this process (embedded mode). Main
// thread of the command line; embedded mode builds a missing index on a thread of its own.

#include <filesystem>
#include <optional>

#include "main/cli/record.hpp"

namespace zarn::main::commands {

namespace fs = std::filesystem;

// The exit status, 0 when input ends. Throws `Error` when the workspace cannot be resolved, when `--proxy`
// finds no daemon, or when embedded mode cannot start; nothing is read from standard input then.
int run_mcp(const Mcp& command);

// The workspace to serve: `--workspace`; else `ZARN_WORKSPACE`, or `CLAUDE_PROJECT_DIR` when that is unset,
// when it names a folder; else, from the working folder up to the root of its repository, the first folder
// with an index, then the first with a `.zarn` that is not the home folder's; then the workspace above
// that lists the repository, then the repository itself; else the working folder. Throws `Error` "Cannot
// resolve workspace path" for a `--workspace` that does not resolve.
fs::path resolve_mcp_workspace(const std::optional<fs::path>& workspace);

// `<root>/.zarn` exists and holds an index or a manifest, or `root` is not the home folder (whose `.zarn`
// holds the per-user files).
bool is_zarn_workspace(const fs::path& root);

// True (proxy mode) when a connection to the daemon's socket opens within 2 s.
bool choose_mcp_mode(const fs::path& socket_path);

// Embedded mode from its checks to the end of input.
int run_embedded_mcp(const fs::path& root);

}  // namespace zarn::main::commands
