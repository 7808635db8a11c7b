#pragma once
// The MCP server's line loop: JSON-RPC requests one a line on standard input, one response line each on
// standard output, in arrival order, one request at a time. The two modes differ only in who runs a tool:
// the workspace's daemon (proxy) or this process (embedded). Runs on the command's thread until input ends.

#include <filesystem>
#include <functional>
#include <future>
#include <string_view>

#include "mcp_stdio/rpc.hpp"
#include "socket_server/state.hpp"

namespace zarn::mcp_stdio {

namespace fs = std::filesystem;

// Runs one tool with its arguments (null when the call has none).
using ToolRunner = std::function<ToolOutcome(std::string_view tool, const Json& arguments)>;

// The response to one line; none for a blank line and for every readable message without an id, which
// notifications are. Tool calls go to `run_tool`.
std::optional<JsonRpcResponse> handle_line(std::string_view line, const ToolRunner& run_tool);

// Reads `in_fd` until its end or a read error (bytes that are not UTF-8 included) and answers on `out_fd`.
void serve_lines(int in_fd, int out_fd, const ToolRunner& run_tool);

// Every tool call through the daemon at `socket_path`, a new connection each.
void run_proxy(const fs::path& socket_path, std::string_view session_id);

// Every tool call through the tool server's wrapper, in this process. Tool calls wait for `served` when it
// is given (the state's further repositories still being attached); the protocol's own methods never do.
void run_embedded(const socket_server::ServerState& state, std::shared_future<void> served = {});

}  // namespace zarn::mcp_stdio
