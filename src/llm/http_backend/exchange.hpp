#pragma once
// What every request of the chat back end shares: the headers it sends, how a response body becomes text,
// and how a status is named in an error. Pure helpers; any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.hpp"
#include "platform/http_client.hpp"

namespace zarn::prose_compress::llm::http_backend {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The Authorization header when there is a key.
Headers auth_headers(const std::string& api_key);

// The body decoded by its byte-order mark, else the charset of `content_type`, else as UTF-8.
std::string response_text(const platform::HttpResponse& response);

inline bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// Parses an endpoint's body as JSON; throws `Error` "{what} returned non-JSON: {message}".
Json parse_body(std::string_view text, std::string_view what);

// GET {base_url}/models within three seconds: the listing's JSON, or the errors of `connect`.
Json list_models(const platform::HttpClient& client, const std::string& base_url, const std::string& api_key);

}  // namespace zarn::prose_compress::llm::http_backend
