#pragma once
// The one way into the tools: the readiness check of the tools that need an index, argument coercion on a
// copy of the parameters, and the match against the tool table. Runs on the caller's thread; takes no lock.

#include <optional>
#include <string>

#include "base/json_fwd.hpp"
#include "protocol/messages.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The tool's result; throws the tool's `Error` unchanged, or the readiness or unknown-tool text.
Json dispatch_tool(const ConnectionState& state, const protocol::SocketMessage& message);

}  // namespace zarn::socket_server
