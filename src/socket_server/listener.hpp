#pragma once
// The server's endpoint: a Unix socket in the user's private folder (mode 0600, peers of another user
// refused), or TCP for a shard server. One accept thread hands each client to a thread of its own with a
// snapshot of the server state. A stale socket file is replaced only when it is a socket that nobody
// answers on, and only under a lock beside it, so two starting servers never both bind.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/fd.hpp"
#include "socket_server/connection.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

namespace fs = std::filesystem;

// Binding failed; `already_served` when another server answers at the endpoint.
class BindError : public Error {
public:
  BindError(std::string message, bool served) : Error(std::move(message)), already_served(served) {}
  bool already_served;
};

// Throws `BindError`.
platform::Fd bind_local_endpoint(const fs::path& socket_path);

// Accepts until `stop` is requested, then ends every connection and waits for their threads.
void serve(const platform::Fd& listener, const ServerState& state, Transport transport, std::stop_token stop);

// A TCP bind text split into host and port: "127.0.0.1:7800", "[::1]:7800" or "localhost:7800". Throws
// `Error` for a text without a port or with a port out of range.
struct TcpAddress {
  std::string host;
  uint16_t port = 0;
};
TcpAddress parse_bind_address(std::string_view text);

// Binds `bind` over TCP and serves its connections until `stop`; each connection gets a snapshot of the
// state. Throws `Error` when the text does not resolve or no address binds.
void serve_tcp(const ServerState& state, std::string_view bind, std::stop_token stop = {});

}  // namespace zarn::socket_server
