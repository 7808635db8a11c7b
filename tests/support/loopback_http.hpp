#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients: it records each request and answers it
// with what the test's handler returns, one connection at a time, closing each after its response. A
// response may be delayed, cut short or held open, so that slow, broken and stalled transfers can be staged.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zarn::testing {

class LoopbackHttp {
public:
  struct Request {
    std::string method;
    std::string target;  // the path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name, without regard to case.
    std::optional<std::string> header(std::string_view name) const;
  };
  struct Response {
    int status = 200;
    std::string reason = "OK";
    std::string content_type = "application/json";  // none when empty
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool declare_length = true;          // send Content-Length of the whole body
    std::optional<size_t> cut_after;     // send only this many body bytes, then close
    std::chrono::milliseconds hold{0};   // after sending, before closing (cut short when the server stops)
    std::chrono::milliseconds delay{0};  // before answering, cut short when the server stops
  };
  using Handler = std::function<Response(const Request&)>;

  explicit LoopbackHttp(Handler handler);
  ~LoopbackHttp();
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  // "http://127.0.0.1:PORT"
  std::string url() const;
  std::vector<Request> requests() const;

  // A response for `content` that honours a "bytes=N-" Range header with 206, as a file server does.
  static Response file_reply(const std::string& content, const Request& request,
                             const std::string& etag = "");

private:
  void serve();
  void answer(int connection);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace zarn::testing
