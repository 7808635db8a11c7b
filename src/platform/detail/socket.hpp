#pragma once
// Inside the layer: what Unix and TCP sockets share.

#include <sys/socket.h>

#include "platform/fd.hpp"

namespace zarn::platform::detail {

inline constexpr int kBacklog = 128;

// Close-on-exec and non-blocking.
Fd new_socket(int family);

// 0 once connected, else the reason (ETIMEDOUT when the deadline passed first).
int connect_socket(const Fd& fd, const sockaddr* address, socklen_t length, const Deadline& deadline);

}  // namespace zarn::platform::detail
