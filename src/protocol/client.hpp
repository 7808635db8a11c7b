#pragma once
// The client side of the daemon's line protocol, for commands and hooks: one request line out, one reply
// line back. A daemon that is not there is found out at once (nothing listens at its socket), so a hook
// never waits for one that does not run. Any thread.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "protocol/messages.hpp"

namespace zarn::protocol {

namespace fs = std::filesystem;

// Sends `request` (one line, without its "\n") and returns the reply line. Throws `Error` "Cannot connect
// to daemon. Is it running?" when nothing listens at `endpoint`, and the connection's or the deadline's
// error otherwise.
std::string exchange_line(const fs::path& endpoint, std::string_view request,
                          std::chrono::milliseconds connect_timeout, std::chrono::milliseconds reply_timeout);

// A reply line read back; throws `Error` when it is no reply.
SocketReply parse_reply(std::string_view line);

// The tool's result: connects within 2 s, waits 5 s for the reply. None when anything fails or the daemon
// answers with an error. Never throws.
std::optional<Json> daemon_call(const fs::path& endpoint, std::string_view tool, const Json& params);

// A connection to `endpoint` opens within 800 ms. Never throws.
bool daemon_reachable(const fs::path& endpoint);

}  // namespace zarn::protocol
