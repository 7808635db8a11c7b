#include "platform/http_client.hpp"

#include <curl/curl.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/detail/curl_library.hpp"

namespace zarn::platform {
namespace {

constexpr const char* kProtocols = "http,https";
constexpr std::string_view kContentType = "content-type:";

const detail::CurlLibrary& curl() {
  return detail::curl_library();
}

size_t append_body(char* data, size_t size, size_t count, void* out) {
  static_cast<HttpResponse*>(out)->body.append(data, size * count);
  return size * count;
}

// The Content-Type of the last response, so that an interim response's header does not count.
size_t read_header(char* data, size_t size, size_t count, void* out) {
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    static_cast<HttpResponse*>(out)->content_type.clear();
  } else if (text::starts_with_ignore_ascii_case(line, kContentType)) {
    static_cast<HttpResponse*>(out)->content_type = std::string(text::trim(line.substr(kContentType.size())));
  }
  return size * count;
}

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds connect_timeout) : connect_timeout_(connect_timeout) {
  curl();
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
  const detail::CurlLibrary& c = curl();
  std::unique_ptr<CURL, decltype(c.easy_cleanup)> easy(c.easy_init(), c.easy_cleanup);
  if (!easy) throw Error("libcurl could not start a request");
  curl_slist* raw_headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    raw_headers = c.slist_append(raw_headers, (name + ": " + value).c_str());
  }
  std::unique_ptr<curl_slist, decltype(c.slist_free_all)> headers(raw_headers, c.slist_free_all);

  HttpResponse response;
  CURL* h = easy.get();
  c.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, kProtocols);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "POST" || !request.body.empty()) {
    c.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  c.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
  c.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &response);
  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, &read_header);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &response);
  if (const CURLcode code = c.easy_perform(h); code != CURLE_OK) throw Error(c.easy_strerror(code));
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace zarn::platform
