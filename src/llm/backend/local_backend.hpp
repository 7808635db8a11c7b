#pragma once
// The local model as a back end. `load_local_backend` starts its inference thread (on the GPU when the
// verdict markers allow it, else or after a failed GPU start on the CPU) and waits until the model is loaded
// and warmed up. `generate` hands a request to the thread without waiting for room and waits for the reply
// up to the options' time limit; any number of threads may call it at once. Destroying the back end lets the
// thread finish the requests ahead of it, stops it and joins it.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "llm/backend/inference_thread.hpp"
#include "llm/llm_backend.hpp"

namespace zarn::prose_compress::llm::backend {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kReadinessTimeout{180};
inline constexpr std::string_view kThreadNamePrefix = "zarn-llm-";

class LocalBackend final : public LlmBackend {
public:
  LocalBackend(std::shared_ptr<RequestChannel> requests, std::string model_name, std::thread thread,
               bool on_gpu);
  LocalBackend(const LocalBackend&) = delete;
  LocalBackend& operator=(const LocalBackend&) = delete;
  ~LocalBackend() override;

  // Throws `Error`: the request channel is full or closed, the reply was dropped, the time limit passed, or
  // the generation failed. A request that timed out is still generated; its result is dropped.
  std::string generate(std::string_view prompt, const GenerateOptions& options) override;
  // A short generation; an answer of white space only fails.
  void health_check() override;
  std::string_view name() const override { return model_name_; }

  // The GPU failure's message, when this start fell back to the CPU.
  const std::optional<std::string>& gpu_fallback() const { return gpu_fallback_; }
  // The GPU was asked for and a GPU device is registered.
  bool on_gpu() const { return on_gpu_; }

private:
  friend std::shared_ptr<LocalBackend> load_local_backend(std::string, const fs::path&, bool);

  std::shared_ptr<RequestChannel> requests_;
  std::string model_name_;
  std::optional<std::string> gpu_fallback_;
  std::thread thread_;
  bool on_gpu_ = false;
};

// Throws `Error` with the first failing step: a missing model file, or the start's failure texts.
std::shared_ptr<LocalBackend> load_local_backend(std::string display_name, const fs::path& model_path,
                                                 bool prefer_gpu);

// One start of the inference thread; marks the GPU stages when `use_gpu`. Throws the thread's failure text,
// or that readiness did not come within `readiness_timeout`.
std::shared_ptr<LocalBackend> spawn_inference_thread(
    const fs::path& model_path, const std::string& display_name, bool use_gpu,
    std::chrono::milliseconds readiness_timeout = kReadinessTimeout);

// A time limit as the timeout message shows it: "10s", "1.5s", "250ms", "3µs", "7ns".
std::string format_time_limit(std::chrono::nanoseconds limit);

}  // namespace zarn::prose_compress::llm::backend
