#pragma once
// A loopback HTTP/1.1 server for download tests: each request is answered by the test's handler, whose
// reply may be cut short or held open, so that broken and stalled transfers can be staged. One connection
// at a time, closed after its reply.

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

class FileServer {
public:
  struct Request {
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    // The first header of that name, without regard to case.
    std::optional<std::string> header(std::string_view name) const;
  };
  struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool declare_length = true;         // send Content-Length of the whole body
    std::optional<size_t> cut_after;    // send only this many body bytes, then close
    std::chrono::milliseconds hold{0};  // wait this long before closing (cut short when the server stops)
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit FileServer(Handler handler);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT"
  std::vector<Request> requests() const;

  // A reply for `content` that honours a "bytes=N-" Range header with 206, as a file server does.
  static Reply serve(const std::string& content, const Request& request, const std::string& etag = "");

private:
  void run();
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
