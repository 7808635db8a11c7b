#pragma once
// The back end that sends each generation to an OpenAI-style chat endpoint: one non-streaming chat
// completion a call, and a listing of the endpoint's models to check it. Immutable after `connect`: any
// number of threads may generate through one back end at once.

#include <memory>
#include <string>
#include <string_view>

#include "llm/llm_backend.hpp"

namespace zarn::platform {
class HttpClient;
}

namespace zarn::prose_compress::llm::http_backend {

class HttpBackend : public LlmBackend {
public:
  HttpBackend(std::string base_url, std::string model, std::string api_key,
              std::shared_ptr<const platform::HttpClient> client);

  std::string generate(std::string_view prompt, const GenerateOptions& options) override;
  void health_check() override;
  std::string_view name() const override { return name_; }

  const std::string& base_url() const { return base_url_; }
  const std::string& model() const { return model_; }

private:
  std::string name_;  // "openai-compat:" and the model
  std::string base_url_;
  std::string model_;
  std::string api_key_;  // empty: no Authorization header
  std::shared_ptr<const platform::HttpClient> client_;
};

// Checks the endpoint by listing its models and takes the first one when `endpoint_model` is blank.
// Throws `Error`: "endpoint URL is empty", "endpoint unreachable: {}", "endpoint /models returned {}",
// "endpoint /models returned non-JSON: {}", "endpoint advertises no models and endpoint_model is unset".
std::shared_ptr<HttpBackend> connect(std::string_view endpoint, std::string_view endpoint_model,
                                     std::string_view endpoint_api_key);

}  // namespace zarn::prose_compress::llm::http_backend
