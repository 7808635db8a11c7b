#include "support/file_server.hpp"

#include <arpa/inet.h>
#include <fmt/core.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <stdexcept>

#include "base/text.hpp"

namespace zarn::testing {
namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(20);

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::string> FileServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equals_ignore_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

FileServer::FileServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on the loopback interface");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

FileServer::~FileServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string FileServer::url() const {
  return fmt::format("http://127.0.0.1:{}", port_);
}

std::vector<FileServer::Request> FileServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FileServer::Reply FileServer::serve(const std::string& content, const Request& request,
                                    const std::string& etag) {
  Reply reply;
  if (!etag.empty()) reply.headers.emplace_back("ETag", etag);
  const std::optional<std::string> range = request.header("range");
  size_t start = 0;
  if (range && range->starts_with("bytes=")) {
    std::from_chars(range->data() + 6, range->data() + range->size(), start);
    if (start >= content.size()) return {.status = 416, .headers = {}, .body = {}};
    reply.status = 206;
    reply.headers.emplace_back("Content-Range",
                               fmt::format("bytes {}-{}/{}", start, content.size() - 1, content.size()));
  }
  reply.body = content.substr(start);
  return reply;
}

void FileServer::run() {
  while (!stopping_) {
    pollfd p{.fd = listener_, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, static_cast<int>(kPollSlice.count())) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void FileServer::answer(int connection) {
  std::string data;
  char buffer[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  Request request;
  std::string_view head(data.data(), data.find("\r\n\r\n"));
  const size_t line_end = head.find("\r\n");
  const std::string_view first = head.substr(0, line_end);
  const size_t space = first.find(' ');
  request.target = std::string(first.substr(space + 1, first.rfind(' ') - space - 1));
  if (line_end != std::string_view::npos) head.remove_prefix(line_end + 2);
  while (!head.empty()) {
    const size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      request.headers.emplace_back(std::string(line.substr(0, colon)),
                                   std::string(text::trim(line.substr(colon + 1))));
    }
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 2);
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const Reply reply = handler_(request);
  std::string out = fmt::format("HTTP/1.1 {} Status\r\nConnection: close\r\n", reply.status);
  for (const auto& [name, value] : reply.headers) out += fmt::format("{}: {}\r\n", name, value);
  if (reply.declare_length) out += fmt::format("Content-Length: {}\r\n", reply.body.size());
  out += "\r\n";
  send_all(connection, out);
  send_all(connection, std::string_view(reply.body).substr(0, reply.cut_after.value_or(reply.body.size())));
  for (auto waited = std::chrono::milliseconds(0); waited < reply.hold && !stopping_; waited += kPollSlice) {
    std::this_thread::sleep_for(kPollSlice);
  }
}

}  // namespace zarn::testing
