#pragma once
// Asking a workspace's daemon to run one tool: a new connection a call, one request line out, one reply
// line back within the tool's deadline. The MCP server in proxy mode and the commands that prefer the
// daemon's answer use it. Nothing is kept between calls. Any thread; each call blocks only its caller.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "platform/fd.hpp"

namespace zarn::mcp_stdio {

namespace fs = std::filesystem;

// How long a daemon that is there but busy may take to accept.
inline constexpr std::chrono::milliseconds kConnectWindow{750};

// The tool's reply deadline: 120 s for `verify_done`, 90 s for `run_pipeline` and `get_context_capsule`,
// 30 s for every other name (matched whole).
std::chrono::seconds reply_deadline(std::string_view tool);

// One request line (without its line feed), keys in byte order: {"id":1,"params":…,"session_id":…,"tool":…}.
// The daemon and the tool server's in-process wrapper read the same line.
std::string tool_request_line(std::string_view tool, std::string_view session_id, const Json& params);

// A fresh session identifier: a random version-4 UUID, lower-case and hyphenated.
std::string new_session_id();

// An open connection to the daemon's socket. Throws `Error` "Cannot connect to daemon. Is it running?",
// with the reason as its cause, when nothing there accepts within `kConnectWindow`.
platform::Fd connect_daemon_pipe(const fs::path& socket_path);

// The tool's result (null when the reply has none). Throws `Error`: the connection's, the write's or the
// read's failure, the timeout text, the reply's JSON error, or the daemon's own message. `wait`, when
// given, replaces the tool's reply deadline.
Json call_daemon(const fs::path& socket_path, std::string_view tool, std::string_view session_id,
                 const Json& params, std::optional<std::chrono::seconds> wait = std::nullopt);
// For the command line: `call_daemon` with a fresh session identifier, and the result without the memory
// tip the daemon adds for agents, since a person reads it.
Json call_daemon_new_session(const fs::path& socket_path, std::string_view tool, const Json& params);

// The daemon's reply line as it came, for a caller that tells the daemon's own error (the tool ran there
// and failed) apart from a daemon it cannot reach. Throws as `call_daemon`, except for that error.
Json call_daemon_reply(const fs::path& socket_path, std::string_view tool, std::string_view session_id,
                       const Json& params, std::optional<std::chrono::seconds> wait = std::nullopt);
// A reply's result (null when it has none); throws `Error` with the daemon's own message for an error reply.
Json reply_result(const Json& reply);
// `reply_result` without the memory tip the daemon adds for agents, since a person reads it.
Json result_for_person(const Json& reply);

// `call_daemon` raced against `deadline`: none when the deadline passes before the reply is in, and the
// connection is dropped then. Throws as `call_daemon` when the call fails first. For hooks, which hold up
// the agent while they wait.
std::optional<Json> call_daemon_before(const fs::path& socket_path, std::string_view tool,
                                       std::string_view session_id, const Json& params,
                                       platform::Clock::time_point deadline);

std::string daemon_timeout_message(std::string_view tool, int64_t seconds);

}  // namespace zarn::mcp_stdio
