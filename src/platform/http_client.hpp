#pragma once
// HTTP and HTTPS requests through libcurl, which is loaded on the first request of a command that needs it
// and never by the others. Only http and https addresses are followed; redirects are not. A client is
// shared by reference and any thread may send through it at once.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zarn::platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                      // sent when not empty
  std::chrono::milliseconds timeout{0};  // the whole exchange; zero: none
};

struct HttpResponse {
  long status = 0;
  std::string content_type;  // the header's value, empty when absent
  std::string body;          // bytes as received
};

class HttpClient {
public:
  // Loads libcurl when no client has yet; throws with the loader's reason.
  explicit HttpClient(std::chrono::milliseconds connect_timeout);

  // Throws `Error` with libcurl's message when no response arrives: no connection, a time-out, TLS.
  HttpResponse send(const HttpRequest& request) const;

private:
  std::chrono::milliseconds connect_timeout_;
};

}  // namespace zarn::platform
