#include "platform/detail/curl_library.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "base/error.hpp"

namespace zarn::platform::detail {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

std::unique_ptr<CurlLibrary> load() {
  DynamicLibrary library = DynamicLibrary::open(kLibraryName);
  const auto global_init = library.function<CURLcode(long)>("curl_global_init");
  auto curl = std::make_unique<CurlLibrary>(CurlLibrary{
      .library = std::move(library),
      .easy_init = nullptr,
      .easy_cleanup = nullptr,
      .easy_setopt = nullptr,
      .easy_perform = nullptr,
      .easy_getinfo = nullptr,
      .easy_strerror = nullptr,
      .slist_append = nullptr,
      .slist_free_all = nullptr,
  });
  const DynamicLibrary& l = curl->library;
  curl->easy_init = l.function<CURL*()>("curl_easy_init");
  curl->easy_cleanup = l.function<void(CURL*)>("curl_easy_cleanup");
  curl->easy_setopt = l.function<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
  curl->easy_perform = l.function<CURLcode(CURL*)>("curl_easy_perform");
  curl->easy_getinfo = l.function<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  curl->easy_strerror = l.function<const char*(CURLcode)>("curl_easy_strerror");
  curl->slist_append = l.function<curl_slist*(curl_slist*, const char*)>("curl_slist_append");
  curl->slist_free_all = l.function<void(curl_slist*)>("curl_slist_free_all");
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    throw Error::format("libcurl initialisation failed: {}", curl->easy_strerror(code));
  }
  return curl;
}

}  // namespace

const CurlLibrary& curl_library() {
  static std::once_flag once;
  static std::unique_ptr<CurlLibrary> loaded;
  std::call_once(once, [] { loaded = load(); });
  return *loaded;
}

}  // namespace zarn::platform::detail
