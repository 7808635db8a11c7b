#pragma once
// The thread that owns the local model. It loads the model once, warms it up, reports readiness, then serves
// generation requests one at a time, in arrival order, until it receives `ShutdownRequest` or its request
// channel is closed and drained. Every call into the model library happens on this thread; other threads only
// send requests and wait on their replies.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/bounded_queue.hpp"

namespace zarn::prose_compress::llm::backend {

inline constexpr size_t kRequestCapacity = 16;

struct GenerateRequest {
  std::string prompt;
  uint64_t max_tokens = 0;
  float temperature = 0.0F;
  float top_p = 0.9F;
  std::promise<std::string> reply;  // the text, or the `Error` of the generation
};
struct ShutdownRequest {};
using InferenceRequest = std::variant<GenerateRequest, ShutdownRequest>;
using RequestChannel = BoundedQueue<InferenceRequest>;

// Exactly one per start: the model is loaded and warmed up (and whether a GPU device is registered), or the
// start failed with this text.
struct Readiness {
  bool ok = false;
  bool gpu_device_present = false;
  std::string failure;
};
using ReadinessChannel = BoundedQueue<Readiness>;

struct ThreadInputs {
  std::string model_path;
  bool use_gpu = false;
  std::shared_ptr<RequestChannel> requests;
  std::shared_ptr<ReadinessChannel> readiness;
};

// The thread's whole life; an error is logged, never thrown.
void inference_thread_body(ThreadInputs inputs);

// Start-up, readiness, the request loop and clean-up. A start-up failure is sent as the readiness failure and
// thrown as `Error`.
void run_model_thread(const ThreadInputs& inputs);

// The `flash_attention` setting as the model library takes it: -1 automatic, 0 off, 1 on.
int32_t flash_attention_value(std::string_view setting);

// Why no back end registered, with what lies next to the program.
std::string missing_backend_message(const std::optional<std::string>& library_error);

}  // namespace zarn::prose_compress::llm::backend
