#include "llm/http_backend/exchange.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "parser/decode.hpp"
#include "platform/http_status.hpp"

namespace zarn::prose_compress::llm::http_backend {
namespace {

constexpr auto kListingTimeout = std::chrono::seconds(3);

enum class Charset { Utf8, Utf16Le, Utf16Be, SingleByte };

struct CharsetLabel {
  std::string_view label;
  Charset charset;
};
// The labels a server may send for the encodings decoded here; any other falls back to UTF-8.
constexpr CharsetLabel kCharsetLabels[] = {
    {"utf-8", Charset::Utf8},        {"utf8", Charset::Utf8},
    {"utf-16", Charset::Utf16Le},    {"utf-16le", Charset::Utf16Le},
    {"utf-16be", Charset::Utf16Be},  {"iso-8859-1", Charset::SingleByte},
    {"latin1", Charset::SingleByte}, {"us-ascii", Charset::SingleByte},
    {"ascii", Charset::SingleByte},  {"windows-1252", Charset::SingleByte},
    {"cp1252", Charset::SingleByte}, {"l1", Charset::SingleByte},
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// The charset parameter of a Content-Type value, unquoted.
std::string_view charset_parameter(std::string_view content_type) {
  for (std::string_view part : text::split(content_type, ';')) {
    part = text::trim(part);
    if (!text::starts_with_ignore_ascii_case(part, "charset=")) continue;
    std::string_view value = text::trim(part.substr(8));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

Charset charset_of(std::string_view content_type) {
  const std::string_view label = charset_parameter(content_type);
  for (const auto& known : kCharsetLabels) {
    if (text::equals_ignore_ascii_case(label, known.label)) return known.charset;
  }
  return Charset::Utf8;
}

std::string decode(std::string_view bytes, Charset charset) {
  switch (charset) {
    case Charset::Utf16Le:
      return parser::decode_utf16(bytes, false);
    case Charset::Utf16Be:
      return parser::decode_utf16(bytes, true);
    case Charset::SingleByte:
      return parser::decode_windows_1252(bytes);
    case Charset::Utf8:
      break;
  }
  return text::to_valid_utf8(bytes);
}

}  // namespace

Headers auth_headers(const std::string& api_key) {
  if (api_key.empty()) return {};
  return {{"Authorization", "Bearer " + api_key}};
}

std::string response_text(const platform::HttpResponse& response) {
  const std::string_view body = response.body;
  if (body.starts_with(kUtf8Bom)) return decode(body.substr(kUtf8Bom.size()), Charset::Utf8);
  if (body.starts_with(kUtf16LeBom)) return decode(body.substr(kUtf16LeBom.size()), Charset::Utf16Le);
  if (body.starts_with(kUtf16BeBom)) return decode(body.substr(kUtf16BeBom.size()), Charset::Utf16Be);
  return decode(body, charset_of(response.content_type));
}

Json parse_body(std::string_view text, std::string_view what) {
  try {
    return json::parse(text, {.reject_duplicate_keys = false});
  } catch (const Error& e) {
    throw Error::format("{} returned non-JSON: {}", what, e.message());
  }
}

Json list_models(const platform::HttpClient& client, const std::string& base_url,
                 const std::string& api_key) {
  platform::HttpResponse response;
  try {
    response = client.send({.method = "GET",
                            .url = base_url + "/models",
                            .headers = auth_headers(api_key),
                            .body = {},
                            .timeout = kListingTimeout});
  } catch (const Error& e) {
    throw Error::format("endpoint unreachable: {}", e.message());
  }
  const std::string text = response_text(response);
  if (!is_success(response.status))
    throw Error::format("endpoint /models returned {}", platform::http_status_line(response.status));
  return parse_body(text, "endpoint /models");
}

}  // namespace zarn::prose_compress::llm::http_backend
