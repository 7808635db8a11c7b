#include "mcp_stdio/loop.hpp"

#include <optional>

#include "base/log.hpp"
#include "base/text.hpp"
#include "mcp_stdio/catalogue/catalogue.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "platform/line_reader.hpp"
#include "protocol/messages.hpp"
#include "socket_server/wrapper.hpp"

namespace zarn::mcp_stdio {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp_stdio";
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

Json initialize_result() {
  return {{"capabilities", {{"tools", Json::object()}}},
          {"protocolVersion", kProtocolVersion},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
}

Json call_tool(const Json& params, const ToolRunner& run_tool) {
  std::string name;
  Json arguments;
  if (params.is_object()) {
    if (auto it = params.find("name"); it != params.end() && it->is_string()) name = it->get<std::string>();
    if (auto it = params.find("arguments"); it != params.end()) arguments = *it;
  }
  return tool_call_result(name, run_tool(name, arguments));
}

JsonRpcResponse answer(const JsonRpcRequest& request, const ToolRunner& run_tool) {
  JsonRpcResponse response{.id = *request.id};
  const std::string& method = request.method;
  if (method == "initialize") {
    response.result = initialize_result();
  } else if (method == "notifications/initialized" || method == "ping") {
    response.result = Json::object();
  } else if (method == "tools/list") {
    response.result = Json{{"tools", tools_to_value(list_tools())}};
  } else if (method == "tools/call") {
    response.result = call_tool(request.params, run_tool);
  } else {
    response.error = JsonRpcError{kMethodNotFound, "Method not found: " + method};
  }
  return response;
}

}  // namespace

std::optional<JsonRpcResponse> handle_line(std::string_view line, const ToolRunner& run_tool) {
  if (text::trim(line).empty()) return std::nullopt;
  JsonRpcRequest request;
  try {
    request = JsonRpcRequest::deserialize(line);
  } catch (const Error& e) {
    return JsonRpcResponse{.id = nullptr, .error = JsonRpcError{kParseError, "Parse error: " + e.message()}};
  }
  // A notification is never answered (clients take any reply to one as a protocol fault), and a tool call
  // that nobody would read is not run.
  if (!request.id) return std::nullopt;
  return answer(request, run_tool);
}

void serve_lines(int in_fd, int out_fd, const ToolRunner& run_tool) {
  platform::LineReader reader(in_fd, platform::kNoLimit);
  std::string line;
  for (;;) {
    try {
      if (reader.read_line(line) != platform::LineReader::Status::ok) return;
    } catch (const Error& e) {
      log::error(kLogTarget, "stdin read error: {}", e.message());
      return;
    }
    if (!text::is_valid_utf8(line)) {
      log::error(kLogTarget, "stdin read error: stream did not contain valid UTF-8");
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<JsonRpcResponse> response = handle_line(line, run_tool))
      write_response(out_fd, *response);
  }
}

void run_proxy(const fs::path& socket_path, std::string_view session_id) {
  log::info(kLogTarget, "MCP stdio server started (proxy mode), session={}, socket={}", session_id,
            socket_path.string());
  serve_lines(kStandardInput, kStandardOutput,
              [&](std::string_view tool, const Json& arguments) -> ToolOutcome {
                try {
                  return call_daemon(socket_path, tool, session_id, arguments);
                } catch (Error& e) {
                  return std::move(e);
                } catch (const std::exception& e) {
                  return Error(e.what());
                }
              });
}

void run_embedded(const socket_server::ServerState& state, std::shared_future<void> served) {
  const std::string session_id = new_session_id();
  log::info(kLogTarget, "MCP stdio server started (embedded mode), session={}", session_id);
  std::optional<socket_server::ConnectionState> connection;  // taken once everything is served
  serve_lines(
      kStandardInput, kStandardOutput, [&](std::string_view tool, const Json& arguments) -> ToolOutcome {
        if (!connection) {
          if (served.valid()) served.wait();
          connection = socket_server::connection_state(state);
        }
        protocol::SocketReply reply =
            socket_server::handle_tool_call(*connection, tool_request_line(tool, session_id, arguments));
        if (reply.is_error()) return Error(std::move(reply.message));
        return std::move(reply.result);
      });
  log::info(kLogTarget, "MCP stdio server shutting down");
}

}  // namespace zarn::mcp_stdio
