// TCP on a given address, for servers that other machines' or containers' clients reach.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <memory>

#include "platform/detail/socket.hpp"
#include "platform/local_socket.hpp"

namespace zarn::platform {
namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList resolve(const std::string& host, uint16_t port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) throw Error::format("cannot resolve {}: {}", host, gai_strerror(rc));
  return AddressList(found, freeaddrinfo);
}

// Requests and answers are small: send each at once.
void set_no_delay(const Fd& fd) {
  int on = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

Fd listen_tcp(const std::string& host, uint16_t port) {
  AddressList addresses = resolve(host, port, true);
  if (!addresses) throw Error("could not resolve to any address");
  int err = 0;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    Fd fd = detail::new_socket(a->ai_family);
    int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd.get(), a->ai_addr, a->ai_addrlen) == 0 && listen(fd.get(), detail::kBacklog) == 0) return fd;
    err = errno;
  }
  throw system_error("cannot listen on " + host + ":" + std::to_string(port), err);
}

Fd connect_tcp(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  AddressList addresses = resolve(host, port, false);
  Deadline deadline = deadline_after(timeout);
  int err = 0;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    Fd fd = detail::new_socket(a->ai_family);
    err = detail::connect_socket(fd, a->ai_addr, a->ai_addrlen, deadline);
    if (err == 0) {
      set_no_delay(fd);
      return fd;
    }
  }
  throw system_error("cannot connect to " + host + ":" + std::to_string(port), err);
}

uint16_t local_port(const Fd& socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw system_error("cannot read a socket's address", errno);
  }
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  throw Error("not a TCP socket");
}

std::string local_address(const Fd& socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw system_error("cannot read a socket's address", errno);
  }
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
  }
  throw Error("not a TCP socket");
}

}  // namespace zarn::platform
