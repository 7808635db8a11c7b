#include "support/loopback_http.hpp"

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

constexpr int kPollMs = 20;
constexpr auto kReadLimit = std::chrono::seconds(5);

bool wait_readable(int fd, const std::atomic<bool>& stopping) {
  const auto until = std::chrono::steady_clock::now() + kReadLimit;
  while (!stopping && std::chrono::steady_clock::now() < until) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, kPollMs) > 0) return true;
  }
  return false;
}

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads until `done` holds for what has arrived; false when the peer stops sending first.
template <typename Done>
bool read_until(int fd, std::string& buffer, const std::atomic<bool>& stopping, Done done) {
  char chunk[4096];
  while (!done()) {
    if (!wait_readable(fd, stopping)) return false;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> LoopbackHttp::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equals_ignore_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

LoopbackHttp::LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback server: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttp::url() const {
  return fmt::format("http://127.0.0.1:{}", port_);
}

std::vector<LoopbackHttp::Request> LoopbackHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

LoopbackHttp::Response LoopbackHttp::file_reply(const std::string& content, const Request& request,
                                                const std::string& etag) {
  Response reply{.content_type = "application/octet-stream"};
  if (!etag.empty()) reply.headers.emplace_back("ETag", etag);
  const std::optional<std::string> range = request.header("range");
  size_t start = 0;
  if (range && range->starts_with("bytes=")) {
    std::from_chars(range->data() + 6, range->data() + range->size(), start);
    if (start >= content.size()) return {.status = 416, .reason = "Range Not Satisfiable"};
    reply.status = 206;
    reply.reason = "Partial Content";
    reply.headers.emplace_back("Content-Range",
                               fmt::format("bytes {}-{}/{}", start, content.size() - 1, content.size()));
  }
  reply.body = content.substr(start);
  return reply;
}

void LoopbackHttp::serve() {
  while (!stopping_) {
    pollfd p{.fd = listener_, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttp::answer(int connection) {
  std::string buffer;
  if (!read_until(connection, buffer, stopping_,
                  [&] { return buffer.find("\r\n\r\n") != std::string::npos; })) {
    return;
  }
  const size_t head_end = buffer.find("\r\n\r\n");
  Request request;
  const auto lines = text::split(std::string_view(buffer).substr(0, head_end), '\n');
  const auto request_line = text::split_whitespace(lines.front());
  if (request_line.size() >= 2) {
    request.method = std::string(request_line[0]);
    request.target = std::string(request_line[1]);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = text::trim(lines[i]);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(text::trim(line.substr(colon + 1))));
  }
  const std::string length_text = request.header("Content-Length").value_or("");
  const size_t length = length_text.empty() ? 0 : std::stoul(length_text);
  if (text::equals_ignore_ascii_case(request.header("Expect").value_or(""), "100-continue")) {
    send_all(connection, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  const size_t body_start = head_end + 4;
  if (!read_until(connection, buffer, stopping_, [&] { return buffer.size() >= body_start + length; }))
    return;
  request.body = buffer.substr(body_start, length);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }

  const Response response = handler_(request);
  const auto until = std::chrono::steady_clock::now() + response.delay;
  while (!stopping_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  if (stopping_ && response.delay.count() > 0) return;
  std::string head = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", response.status, response.reason);
  if (!response.content_type.empty()) head += fmt::format("Content-Type: {}\r\n", response.content_type);
  for (const auto& [name, value] : response.headers) head += fmt::format("{}: {}\r\n", name, value);
  if (response.declare_length) head += fmt::format("Content-Length: {}\r\n", response.body.size());
  send_all(connection, head + "\r\n");
  send_all(connection,
           std::string_view(response.body).substr(0, response.cut_after.value_or(response.body.size())));
  for (auto waited = std::chrono::milliseconds(0); waited < response.hold && !stopping_;
       waited += std::chrono::milliseconds(kPollMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace zarn::testing
