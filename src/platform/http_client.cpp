#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/dynamic_library.hpp"

namespace zarn::platform {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";
constexpr const char* kProtocols = "http,https";
constexpr std::string_view kContentType = "content-type:";

// The few functions of libcurl this client calls, resolved once for the process.
struct Curl {
  DynamicLibrary library;
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;

  static Curl load() {
    DynamicLibrary library = DynamicLibrary::open(kLibraryName);
    Curl curl{.library = std::move(library),
              .global_init = nullptr,
              .easy_init = nullptr,
              .easy_cleanup = nullptr,
              .easy_setopt = nullptr,
              .easy_perform = nullptr,
              .easy_getinfo = nullptr,
              .easy_strerror = nullptr,
              .slist_append = nullptr,
              .slist_free_all = nullptr};
    const DynamicLibrary& l = curl.library;
    curl.global_init = l.function<CURLcode(long)>("curl_global_init");
    curl.easy_init = l.function<CURL*()>("curl_easy_init");
    curl.easy_cleanup = l.function<void(CURL*)>("curl_easy_cleanup");
    curl.easy_setopt = l.function<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
    curl.easy_perform = l.function<CURLcode(CURL*)>("curl_easy_perform");
    curl.easy_getinfo = l.function<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    curl.easy_strerror = l.function<const char*(CURLcode)>("curl_easy_strerror");
    curl.slist_append = l.function<curl_slist*(curl_slist*, const char*)>("curl_slist_append");
    curl.slist_free_all = l.function<void(curl_slist*)>("curl_slist_free_all");
    if (const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      throw Error::format("libcurl initialisation failed: {}", curl.easy_strerror(code));
    }
    return curl;
  }
};

const Curl& curl() {
  static std::once_flag once;
  static std::unique_ptr<Curl> loaded;
  std::call_once(once, [] { loaded = std::make_unique<Curl>(Curl::load()); });
  return *loaded;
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
  const Curl& c = curl();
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
