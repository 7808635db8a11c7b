#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "llm/http_backend.hpp"
#include "llm/http_backend/exchange.hpp"
#include "platform/http_client.hpp"

namespace zarn::prose_compress::llm::http_backend {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr std::string_view kNamePrefix = "openai-compat:";

std::string_view trim_slashes(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// The ids of the listing's "data" objects, in order; other elements are skipped.
std::vector<std::string> model_ids(const Json& listing) {
  std::vector<std::string> ids;
  const auto data = listing.is_object() ? listing.find("data") : listing.end();
  if (data == listing.end() || !data->is_array()) return ids;
  for (const Json& entry : *data) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id != entry.end() && id->is_string()) ids.push_back(id->get<std::string>());
  }
  return ids;
}

}  // namespace

HttpBackend::HttpBackend(std::string base_url, std::string model, std::string api_key,
                         std::shared_ptr<const platform::HttpClient> client)
    : name_(std::string(kNamePrefix) + model),
      base_url_(std::move(base_url)),
      model_(std::move(model)),
      api_key_(std::move(api_key)),
      client_(std::move(client)) {}

void HttpBackend::health_check() {
  list_models(*client_, base_url_, api_key_);
}

std::shared_ptr<HttpBackend> connect(std::string_view endpoint, std::string_view endpoint_model,
                                     std::string_view endpoint_api_key) {
  const std::string base_url(trim_slashes(text::trim(endpoint)));
  if (base_url.empty()) throw Error("endpoint URL is empty");
  const std::string api_key(text::trim(endpoint_api_key));
  // A line break would end the header and let the key's text write headers of its own.
  if (api_key.find_first_of("\r\n") != std::string::npos) throw Error("endpoint_api_key holds a line break");
  auto client = std::make_shared<const platform::HttpClient>(kConnectTimeout);

  std::string model(text::trim(endpoint_model));
  const Json listing = list_models(*client, base_url, api_key);
  if (model.empty()) {
    const std::vector<std::string> ids = model_ids(listing);
    if (ids.empty()) throw Error("endpoint advertises no models and endpoint_model is unset");
    model = ids.front();
  }
  return std::make_shared<HttpBackend>(base_url, std::move(model), api_key, std::move(client));
}

}  // namespace zarn::prose_compress::llm::http_backend
