#pragma once
// The one interface through which the system uses a language model: the local model and a chat endpoint
// both implement it, and the model worker, the model compression and the task preprocessor call it.
// A back end is shared (`SharedBackend`) and its operations may be called from several threads at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::prose_compress::llm {

// What one generation may do; owned by the caller and lent to `generate`.
struct GenerateOptions {
  std::vector<std::string> stop;        // sent by the HTTP back end; the local back end ignores them
  std::chrono::nanoseconds timeout{0};  // the limit of this one generation, enforced by the back end
  uint64_t max_tokens = 0;
  float temperature = 0.1F;
  float top_p = 0.9F;
};

class LlmBackend {
public:
  virtual ~LlmBackend() = default;

  // Blocks until the text is generated; throws `zarn::Error` when the model fails or `options.timeout`
  // elapses first. `prompt` and `options` are only borrowed for the call.
  virtual std::string generate(std::string_view prompt, const GenerateOptions& options) = 0;
  // Returns when the model answers; throws `zarn::Error` with what failed.
  virtual void health_check() = 0;
  // The model's name, as the worker shows it; valid as long as the back end.
  virtual std::string_view name() const = 0;
};

using SharedBackend = std::shared_ptr<LlmBackend>;

}  // namespace zarn::prose_compress::llm
