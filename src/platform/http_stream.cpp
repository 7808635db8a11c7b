#include "platform/http_stream.hpp"

#include <charconv>
#include <memory>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/detail/curl_library.hpp"

namespace zarn::platform {
namespace {

using detail::CurlLibrary;

constexpr const char* kProtocols = "http,https";
constexpr long kMaxRedirects = 10;
// Below one byte a second for the stall time counts as stalled.
constexpr long kStallBytesPerSecond = 1;

struct Transfer {
  const std::function<bool(const HttpHead&)>& on_head;
  const std::function<bool(std::string_view)>& on_chunk;
  HttpHead head;
  bool head_delivered = false;
  bool saw_status = false;
  bool stopped = false;

  // Headers of a redirect or an interim response are dropped when the next status line comes.
  void header_line(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      saw_status = true;
      head.headers.clear();
      return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    head.headers.emplace_back(std::string(text::trim(line.substr(0, colon))),
                              std::string(text::trim(line.substr(colon + 1))));
  }

  bool deliver_head(const CurlLibrary& c, CURL* easy) {
    if (head_delivered) return true;
    head_delivered = true;
    c.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    if (!on_head(head)) stopped = true;
    return !stopped;
  }
};

struct CallbackData {
  Transfer* transfer;
  const CurlLibrary* curl;
  CURL* easy;
};

size_t on_header(char* data, size_t size, size_t count, void* out) {
  static_cast<CallbackData*>(out)->transfer->header_line(std::string_view(data, size * count));
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* out) {
  auto* d = static_cast<CallbackData*>(out);
  if (!d->transfer->deliver_head(*d->curl, d->easy)) return 0;
  if (!d->transfer->on_chunk(std::string_view(data, size * count))) {
    d->transfer->stopped = true;
    return 0;
  }
  return size * count;
}

}  // namespace

std::optional<std::string_view> HttpHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equals_ignore_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<uint64_t> HttpHead::content_length() const {
  const std::optional<std::string_view> value = header("content-length");
  if (!value || value->empty()) return std::nullopt;
  uint64_t length = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

void load_http_library() {
  detail::curl_library();
}

StreamResult stream_get(const StreamRequest& request, const std::function<bool(const HttpHead&)>& on_head,
                        const std::function<bool(std::string_view)>& on_chunk) {
  const CurlLibrary& c = detail::curl_library();
  std::unique_ptr<curl_slist, decltype(c.slist_free_all)> headers(nullptr, c.slist_free_all);
  for (const auto& [name, value] : request.headers) {
    if (value.find_first_of("\r\n") != std::string::npos ||
        name.find_first_of("\r\n:") != std::string::npos) {
      throw Error::format("refusing the {} header: it holds a line break", name);
    }
    // Appending keeps the list's head, or gives the first one.
    curl_slist* head = c.slist_append(headers.get(), (name + ": " + value).c_str());
    if (!head) throw Error("libcurl could not store a request header");
    if (!headers) headers.reset(head);
  }
  std::unique_ptr<CURL, decltype(c.easy_cleanup)> easy(c.easy_init(), c.easy_cleanup);
  if (!easy) throw Error("libcurl could not start a request");
  CURL* h = easy.get();
  Transfer transfer{.on_head = on_head, .on_chunk = on_chunk, .head = {}};
  CallbackData data{.transfer = &transfer, .curl = &c, .easy = h};
  c.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, kProtocols);
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &data);
  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &data);

  const CURLcode code = c.easy_perform(h);
  if (transfer.stopped) return {.end = StreamEnd::stopped, .message = {}};
  if (code == CURLE_OK) {
    // An empty body never reached the body callback.
    if (!transfer.deliver_head(c, h)) return {.end = StreamEnd::stopped, .message = {}};
    return {.end = StreamEnd::complete, .message = {}};
  }
  std::string message = c.easy_strerror(code);
  if (code == CURLE_OPERATION_TIMEDOUT && transfer.saw_status) return {StreamEnd::stalled, message};
  if (!transfer.head_delivered) return {StreamEnd::no_response, message};
  return {StreamEnd::broken_body, message};
}

}  // namespace zarn::platform
