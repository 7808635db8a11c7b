#include "socket_server/listener.hpp"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "base/log.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/local_socket.hpp"
#include "platform/waker.hpp"

namespace zarn::socket_server {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";
constexpr auto kAcceptRetry = 100ms;
constexpr auto kProbeTimeout = 500ms;
constexpr auto kBindLockTimeout = 5s;

// A client being served; the socket lives as long as the thread that reads it, so a shutdown from the
// accept thread never reaches a reused descriptor.
struct Live {
  platform::Fd socket;
  std::atomic<bool> done = false;
  std::jthread thread;
};

}  // namespace

platform::Fd bind_local_endpoint(const fs::path& socket_path) {
  try {
    fs::path lock_path = socket_path;
    lock_path += ".lock";
    platform::ensure_private_folder(socket_path.parent_path());
    std::optional<platform::FileLock> lock = platform::FileLock::acquire(lock_path, kBindLockTimeout);
    if (!lock) throw BindError("another server is starting at " + socket_path.string(), true);
    lock->remove_when_released();  // needed only while binding
    if (platform::connect_local(socket_path, kProbeTimeout)) {
      throw BindError(socket_path.string() + " is already served by another zarn daemon", true);
    }
    platform::Fd listener = platform::listen_local(socket_path);
    fs::permissions(socket_path, fs::perms::owner_read | fs::perms::owner_write);
    return listener;
  } catch (const BindError&) {
    throw;
  } catch (const std::exception& error) {
    throw BindError(error.what(), false);
  }
}

void serve(const platform::Fd& listener, const ServerState& state, Transport transport,
           std::stop_token stop) {
  platform::Waker waker;
  std::stop_callback wake_on_stop(stop, [&] { waker.wake(); });
  std::list<std::unique_ptr<Live>> clients;
  while (!stop.stop_requested()) {
    std::erase_if(clients, [](const auto& client) { return client->done.load(); });
    std::optional<platform::Fd> socket;
    try {
      socket = platform::accept_connection(listener, std::nullopt, &waker);
    } catch (const std::exception& error) {
      // A failure that repeats (out of descriptors) would spin without the pause.
      if (transport == Transport::tcp) {
        log::error(kLogTarget, "TCP accept error: {}", error.what());
      } else {
        log::warn(kLogTarget, "Socket accept failed: {} — retrying", error.what());
      }
      std::this_thread::sleep_for(kAcceptRetry);
      continue;
    }
    if (!socket) continue;
    auto client = std::make_unique<Live>();
    client->socket = std::move(*socket);
    Live* live = client.get();
    live->thread = std::jthread([live, transport, snapshot = connection_state(state)] {
      serve_connection(live->socket, snapshot, transport);
      // The client sees the end now; the descriptor itself closes once the accept loop next collects.
      platform::shutdown_socket(live->socket);
      live->done = true;
    });
    clients.push_back(std::move(client));
  }
  for (const auto& client : clients) platform::shutdown_socket(client->socket);
  clients.clear();  // joins each thread before its socket closes
}

TcpAddress parse_bind_address(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") {
      throw Error::format("invalid socket address syntax: {}", text);
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) throw Error::format("invalid socket address syntax: {}", text);
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  uint32_t value = 0;
  if (port.empty() || port.size() > 5) throw Error::format("invalid port value in {}", text);
  for (char c : port) {
    if (c < '0' || c > '9') throw Error::format("invalid port value in {}", text);
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > UINT16_MAX) throw Error::format("invalid port value in {}", text);
  return {std::string(host), static_cast<uint16_t>(value)};
}

void serve_tcp(const ServerState& state, std::string_view bind, std::stop_token stop) {
  const TcpAddress address = parse_bind_address(bind);
  platform::Fd listener = platform::listen_tcp(address.host, address.port);
  std::string listening{bind};
  try {
    listening = platform::local_address(listener);
  } catch (const std::exception&) {
    // The bind text stands in for an address that cannot be read.
  }
  log::info(kLogTarget, "Socket server (TCP) listening on {}", listening);
  serve(listener, state, Transport::tcp, std::move(stop));
}

}  // namespace zarn::socket_server
