#pragma once
// Streaming HTTP GET through libcurl, loaded on the first request of a command that needs it: the body is
// handed over chunk by chunk, so that files of gigabytes never sit in memory. Only http and https are
// spoken, redirects included. Any thread may stream; each call is independent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::platform {

struct HttpHead {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final response, as received

  // The first header of that name, without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
  // Content-Length when present and a plain decimal number.
  std::optional<uint64_t> content_length() const;
};

struct StreamRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // values with a line break are refused
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};  // no byte for this long ends the transfer
};

enum class StreamEnd : unsigned char {
  complete,     // the body ended normally
  stopped,      // a handler asked to stop
  stalled,      // nothing arrived within the stall time-out
  no_response,  // no response head: connection, TLS, redirect or time-out failure
  broken_body,  // the body broke off after the head had arrived
};

struct StreamResult {
  StreamEnd end = StreamEnd::complete;
  std::string message;  // libcurl's text for the last three
};

// Loads libcurl now, so that a missing library is reported before any work; throws `Error` with the reason.
void load_http_library();

// `on_head` sees the final response's head once, before its first body byte; `on_chunk` each piece of the
// body in order. Either returns false to stop the transfer. Throws `Error` only when libcurl cannot be
// loaded or a header value is refused.
StreamResult stream_get(const StreamRequest& request, const std::function<bool(const HttpHead&)>& on_head,
                        const std::function<bool(std::string_view)>& on_chunk);

}  // namespace zarn::platform
