#pragma once
// One client's connection: requests are read a line at a time and each is answered, in order, before the
// next is read. Blank lines are skipped, a line asking for streaming gets its progress lines and a final
// line, every other line gets exactly one reply line, and a line that is no request gets an error reply while
// the connection goes on. Runs on the connection's own thread.

#include <string_view>

#include "platform/fd.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

enum class Transport : unsigned char { local, tcp };

// Serves `socket` until the client hangs up or the connection fails; a failure is logged. Never throws.
void serve_connection(const platform::Fd& socket, const ConnectionState& state, Transport transport);

// The lines of a request asking for "stream": true, written to `socket`. Throws when writing fails or the
// request cannot run at all; the connection then ends.
void handle_streaming_request(const ConnectionState& state, int socket, std::string_view line);

}  // namespace zarn::socket_server
