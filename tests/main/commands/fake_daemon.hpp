#pragma once
// A stand-in for a daemon's socket: it answers every request line with one fixed reply line, after a delay
// when asked to, until it goes.

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/fd.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"
#include "platform/waker.hpp"

namespace zarn::main::testing {

class FakeDaemon {
public:
  FakeDaemon(std::filesystem::path socket, std::string reply,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : socket_(std::move(socket)), reply_(std::move(reply)), listener_(platform::listen_local(socket_)) {
    thread_ = std::jthread([this, delay](std::stop_token stop) {
      while (!stop.stop_requested()) {
        std::optional<platform::Fd> client = platform::accept_connection(listener_, {}, &waker_);
        if (!client) continue;
        platform::LineReader reader(client->get());
        std::string line;
        if (reader.read_line(line, platform::deadline_after(std::chrono::seconds(5))) ==
            platform::LineReader::Status::ok) {
          std::this_thread::sleep_for(delay);
          platform::write_line(client->get(), reply_);
        }
      }
    });
  }
  ~FakeDaemon() {
    thread_.request_stop();
    waker_.wake();
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);  // a daemon's own folder: leave nothing in it
  }
  const std::filesystem::path& socket() const { return socket_; }

private:
  std::filesystem::path socket_;
  std::string reply_;
  platform::Fd listener_;
  platform::Waker waker_;
  std::jthread thread_;
};

}  // namespace zarn::main::testing
