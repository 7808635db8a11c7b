#pragma once
// The JSON-RPC side of the MCP server: a request read from one line, the response line written back, and
// how a tool's outcome becomes MCP content. Pure values, except `write_response`, which any thread may call:
// lines are written whole under one lock.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.hpp"
#include "base/json.hpp"

namespace zarn::mcp_stdio {

inline constexpr std::string_view kProtocolVersion = "2024-11-05";
inline constexpr std::string_view kServerName = "zarn";
inline constexpr std::string_view kServerVersion = "3.2.0";

inline constexpr int kParseError = -32700;
inline constexpr int kMethodNotFound = -32601;

struct JsonRpcRequest {
  std::string jsonrpc;  // not compared with "2.0"
  std::string method;
  std::optional<Json> id;  // absent and null are the same: a notification
  Json params;             // null when absent

  // Throws `Error` with the reader's text: not JSON, a missing, duplicate or mistyped member.
  static JsonRpcRequest deserialize(std::string_view line);
};

struct JsonRpcError {
  int code;
  std::string message;
};

struct JsonRpcResponse {
  Json id;  // null when the request had none or could not be read
  std::optional<Json> result;
  std::optional<JsonRpcError> error;
};

// Compact, members in the order jsonrpc, id, result, error (code, then message).
std::string response_line(const JsonRpcResponse& response);

// Writes the line and a line feed to `fd` and flushes; write errors are ignored. A response with no result,
// no error and a null id is not written.
void write_response(int fd, const JsonRpcResponse& response);

using ToolOutcome = std::variant<Json, Error>;

// {"content":[{"text":T,"type":"text"}]}, with "isError":true for a failure (its own message, no causes).
Json tool_call_result(std::string_view tool, const ToolOutcome& outcome);

// A string as it stands, `get_skeleton`'s entries as Markdown, anything else as compact JSON.
std::string tool_result_text(std::string_view tool, const Json& value);

// Skeleton entries grouped by file as Markdown; none when the value is not a list of entries.
std::optional<std::string> format_skeleton_result(const Json& value);

}  // namespace zarn::mcp_stdio
