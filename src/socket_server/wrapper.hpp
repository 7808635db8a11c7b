#pragma once
// One tool request that is not streamed, from its line to its reply: the session kept current, identical
// in-flight pipeline and capsule requests merged into one run, the dispatch, and the call's traces in the
// agent memory and the savings log. Any number of threads call it at once; it never throws.

#include <string_view>

#include "protocol/messages.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

protocol::SocketReply handle_tool_call(const ConnectionState& state, std::string_view line);

// Waits until the bookkeeping of the calls answered so far is written (the writes trail the replies).
void flush_bookkeeping();

}  // namespace zarn::socket_server
