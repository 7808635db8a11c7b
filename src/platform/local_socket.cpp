#include "platform/local_socket.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.hpp"
#include "platform/detail/socket.hpp"
#include "platform/detail/wait.hpp"
#include "platform/fs.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "zarn_core_lib::platform::local_socket";
// How long a server that left its socket file behind may take to answer before it counts as dead.
constexpr auto kStaleProbeTimeout = 1s;

sockaddr_un unix_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) {
    throw Error::format("the socket path {} is longer than {} bytes", text, sizeof address.sun_path - 1);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::optional<uid_t> peer_uid(const Fd& fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return std::nullopt;
  return cred.uid;
}

bool is_local(const Fd& fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  return getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
         address.ss_family == AF_UNIX;
}

// 0 once connected, else the reason.
int try_connect(const Fd& fd, const fs::path& path, const Deadline& deadline) {
  sockaddr_un address = unix_address(path);
  return detail::connect_socket(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
}

// Removes a socket file that no server answers on; throws when one does, or when the file is no socket.
void remove_stale_socket(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISSOCK(st.st_mode)) throw Error::format("refusing to replace {}: it is not a socket", path.string());
  int err = try_connect(detail::new_socket(AF_UNIX), path, deadline_after(kStaleProbeTimeout));
  if (err == 0) throw Error::format("another server is already listening on {}", path.string());
  if (err != ECONNREFUSED) throw system_error("cannot probe the socket " + path.string(), err);
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    throw system_error("cannot remove " + path.string(), errno);
  log::info(kLogTarget, "removed the socket file of a server that is gone: {}", path.string());
}

}  // namespace

Fd listen_local(const fs::path& socket_path) {
  ensure_private_folder(socket_path.parent_path());
  remove_stale_socket(socket_path);
  Fd fd = detail::new_socket(AF_UNIX);
  sockaddr_un address = unix_address(socket_path);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw system_error("cannot bind " + socket_path.string(), errno);
  }
  if (listen(fd.get(), detail::kBacklog) != 0)
    throw system_error("cannot listen on " + socket_path.string(), errno);
  return fd;
}

std::optional<Fd> accept_connection(const Fd& listener, const Deadline& deadline, const Waker* waker) {
  bool local = is_local(listener);
  for (;;) {
    pollfd fds[2] = {{listener.get(), POLLIN, 0}, {waker ? waker->fd() : -1, POLLIN, 0}};
    int n = poll(fds, 2, detail::poll_timeout(deadline));
    if (n < 0 && errno != EINTR) throw system_error("poll failed", errno);
    if (fds[1].revents != 0) return std::nullopt;
    if (n <= 0) {
      if (detail::poll_timeout(deadline) == 0) return std::nullopt;
      continue;
    }
    Fd fd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
      throw system_error("cannot accept a connection", errno);
    }
    if (!local) return fd;
    std::optional<uid_t> uid = peer_uid(fd);
    if (uid == geteuid()) return fd;
    log::warn(kLogTarget, "refused a connection from user {}", uid ? std::to_string(*uid) : "unknown");
  }
}

std::optional<Fd> connect_local(const fs::path& socket_path, std::chrono::milliseconds timeout) {
  if (!file_info(socket_path.parent_path())) return std::nullopt;
  check_private_folder(socket_path.parent_path());
  Fd fd = detail::new_socket(AF_UNIX);
  int err = try_connect(fd, socket_path, deadline_after(timeout));
  if (err == ENOENT || err == ECONNREFUSED) return std::nullopt;
  if (err == ETIMEDOUT) throw Error::format("the server at {} did not accept in time", socket_path.string());
  if (err != 0) throw system_error("cannot connect to " + socket_path.string(), err);
  std::optional<uid_t> uid = peer_uid(fd);
  if (uid != geteuid()) {
    throw Error::format("refusing the server at {}: it runs as user {}", socket_path.string(),
                        uid ? std::to_string(*uid) : "unknown");
  }
  return fd;
}

void shutdown_socket(const Fd& socket) {
  shutdown(socket.get(), SHUT_RDWR);
}

}  // namespace zarn::platform
