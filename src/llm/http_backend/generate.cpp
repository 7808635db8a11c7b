#include <cmath>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "llm/http_backend.hpp"
#include "llm/http_backend/exchange.hpp"
#include "platform/http_client.hpp"
#include "platform/http_status.hpp"

namespace zarn::prose_compress::llm::http_backend {
namespace {

constexpr size_t kErrorBodyChars = 300;

// Sampling values go out widened to double, as the endpoint reads them; null when not a number.
Json sampling_value(float value) {
  return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr);
}

// The members sort by key, which is the order the body is written in.
Json chat_body(std::string_view prompt, const std::string& model, const GenerateOptions& options) {
  Json body{{"max_tokens", options.max_tokens},
            {"messages", Json::array({Json{{"content", prompt}, {"role", "user"}}})},
            {"model", model},
            {"stream", false},
            {"temperature", sampling_value(options.temperature)},
            {"top_p", sampling_value(options.top_p)}};
  if (!options.stop.empty()) body["stop"] = options.stop;
  return body;
}

// choices[0].message.content, else choices[0].text.
const Json* answer_of(const Json& response) {
  if (!response.is_object()) return nullptr;
  const auto choices = response.find("choices");
  if (choices == response.end() || !choices->is_array() || choices->empty()) return nullptr;
  const Json& first = choices->front();
  if (!first.is_object()) return nullptr;
  if (const auto message = first.find("message"); message != first.end() && message->is_object()) {
    if (const auto content = message->find("content"); content != message->end() && content->is_string()) {
      return &*content;
    }
  }
  const auto text = first.find("text");
  return text != first.end() && text->is_string() ? &*text : nullptr;
}

}  // namespace

std::string HttpBackend::generate(std::string_view prompt, const GenerateOptions& options) {
  Headers headers = auth_headers(api_key_);
  headers.emplace_back("Content-Type", "application/json");
  platform::HttpResponse response;
  try {
    response = client_->send({.method = "POST",
                              .url = base_url_ + "/chat/completions",
                              .headers = std::move(headers),
                              .body = json::compact(chat_body(prompt, model_, options)),
                              .timeout = std::chrono::ceil<std::chrono::milliseconds>(options.timeout)});
  } catch (const Error& e) {
    throw Error::format("endpoint unreachable: {}", e.message());
  }
  const std::string text = response_text(response);
  if (!is_success(response.status)) {
    throw Error::format("endpoint returned {}: {}", platform::http_status_line(response.status),
                        text::truncate_chars(text, kErrorBodyChars));
  }
  const Json reply = parse_body(text, "endpoint");
  const Json* answer = answer_of(reply);
  if (answer == nullptr) throw Error("endpoint response has no choices[0].message.content");
  return answer->get<std::string>();
}

}  // namespace zarn::prose_compress::llm::http_backend
