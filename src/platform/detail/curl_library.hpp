#pragma once
// The functions of libcurl that we call, resolved once per process on first use, so that commands that
// never speak HTTP never load it. Any thread may use the table once it is loaded.

#include <curl/curl.h>

#include "platform/dynamic_library.hpp"

namespace zarn::platform::detail {

struct CurlLibrary {
  DynamicLibrary library;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// Loads and initialises libcurl the first time; throws `Error` with the loader's reason.
const CurlLibrary& curl_library();

}  // namespace zarn::platform::detail
