#pragma once
// Stream sockets between processes of this machine. A local socket lives in a private folder (0700, ours),
// and both ends check that the peer runs as our user; TCP serves the address a shard server binds.
// Every socket from here is close-on-exec and non-blocking: talk over it with the line reader and
// `write_all`, which wait with poll. Any thread may call these; a socket belongs to one thread at a time,
// but one may read while another writes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fd.hpp"
#include "platform/waker.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

// Listens at `socket_path`, whose folder is created or checked as private first. A socket file that no one
// answers on is a dead server's, and is replaced; throws when a server answers there. Callers hold a lock so
// that two starting servers do not race here.
Fd listen_local(const fs::path& socket_path);

// The next connection; a local peer of another user is refused and logged. None when the deadline passes or
// `waker` wakes first.
std::optional<Fd> accept_connection(const Fd& listener, const Deadline& deadline,
                                    const Waker* waker = nullptr);

// None when nothing listens there. Throws when the folder is not private, the server is not ours, or it
// does not accept within `timeout`.
std::optional<Fd> connect_local(const fs::path& socket_path, std::chrono::milliseconds timeout);

// `host` is an address or a name ("127.0.0.1", "::1", "localhost"); port 0 takes a free one.
Fd listen_tcp(const std::string& host, uint16_t port);
Fd connect_tcp(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
uint16_t local_port(const Fd& socket);
// "127.0.0.1:7800" or "[::1]:7800", with the port the system chose for port 0.
std::string local_address(const Fd& socket);

// Ends both directions: a thread blocked reading the socket sees the end of input.
void shutdown_socket(const Fd& socket);

}  // namespace zarn::platform
