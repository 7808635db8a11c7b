// The inference thread's start-up, its request loop and its clean-up.

#include "llm/backend/inference_thread.hpp"

#include <cstdlib>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/llm_config.hpp"
#include "llm/backend/generate_text.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/log_forward.hpp"
#include "llm/backend/model_handle.hpp"
#include "llm/backend/plugins.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";
constexpr const char* kForceGpuFailVariable = "ZARN_LLM_FORCE_GPU_FAIL";
constexpr std::string_view kWarmupPrompt = "Hi";
constexpr Sampling kWarmup{4, 0.0F, 0.9F};

void serve(const loader::LlamaLibrary& llama, const LoadedModel& model, const ThreadInputs& inputs,
           int32_t flash_attention) {
  bool marker_cleared = false;
  while (std::optional<InferenceRequest> request = inputs.requests->pop()) {
    if (std::holds_alternative<ShutdownRequest>(*request)) {
      log::info(kLogTarget, "LLM inference thread shutting down");
      break;
    }
    auto& generate = std::get<GenerateRequest>(*request);
    try {
      std::string text =
          generate_text(llama, model.get(), generate.prompt,
                        Sampling{generate.max_tokens, generate.temperature, generate.top_p, flash_attention});
      if (inputs.use_gpu && !marker_cleared) {
        remove_gpu_attempt();
        marker_cleared = true;
      }
      generate.reply.set_value(std::move(text));
    } catch (const Error& e) {
      generate.reply.set_exception(std::make_exception_ptr(e));
    }
  }
  if (inputs.use_gpu && !marker_cleared) remove_gpu_attempt();
}

// Sends the failure as readiness and throws it.
[[noreturn]] void fail_start(const ThreadInputs& inputs, std::string message) {
  inputs.readiness->try_push(Readiness{false, false, message});
  throw Error(std::move(message));
}

}  // namespace

void run_model_thread(const ThreadInputs& inputs) {
  const loader::LlamaLibrary* llama = nullptr;
  std::optional<std::string> library_error;
  try {
    llama = &loader::llama_library();
    forward_model_logs(*llama);
    load_backend_plugins();
  } catch (const Error& e) {
    library_error = e.message();
  }
  size_t backends = llama ? llama->ggml_backend_reg_count() : 0;
  log::info(kLogTarget, "ggml backends registered: {}", backends);
  if (backends == 0) fail_start(inputs, missing_backend_message(library_error));
  if (inputs.use_gpu && std::getenv(kForceGpuFailVariable) != nullptr) {
    fail_start(inputs, "forced GPU failure (ZARN_LLM_FORCE_GPU_FAIL is set)");
  }

  std::optional<LoadedModel> model;
  try {
    model.emplace(*llama, inputs);
  } catch (const Error& e) {
    fail_start(inputs, e.message());
  }
  int32_t flash_attention = flash_attention_value(config::load_llm_config().flash_attention);
  try {
    Sampling warmup = kWarmup;
    warmup.flash_attention = flash_attention;
    generate_text(*llama, model->get(), kWarmupPrompt, warmup);
  } catch (const Error& e) {
    model.reset();
    fail_start(inputs, "warmup inference: " + e.message());
  }

  bool gpu = gpu_device_present(*llama);
  log::info(kLogTarget, "LLM model loaded and warmed up: {} (gpu={})", inputs.model_path,
            inputs.use_gpu && gpu);
  if (inputs.use_gpu && !gpu) {
    log::info(kLogTarget,
              "LLM: GPU offload was requested but no usable GPU device was found — running on CPU");
  }
  inputs.readiness->try_push(Readiness{true, gpu, {}});
  serve(*llama, *model, inputs, flash_attention);
}

void inference_thread_body(ThreadInputs inputs) {
  try {
    run_model_thread(inputs);
  } catch (const Error& e) {
    log::error(kLogTarget, "LLM inference thread exited with error: {}", e.message());
  }
  // Requests that will never be served: their callers learn at once that the reply was dropped.
  inputs.requests->close();
  while (inputs.requests->try_pop()) {
  }
}

}  // namespace zarn::prose_compress::llm::backend
