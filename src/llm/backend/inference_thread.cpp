// The inference thread's start-up, its request loop and its clean-up.

#include "llm/backend/inference_thread.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/llm_config.hpp"
#include "llm/backend/generate_text.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/log_forward.hpp"
#include "llm/backend/plugins.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";
constexpr const char* kForceGpuFailVariable = "ZARN_LLM_FORCE_GPU_FAIL";
constexpr int32_t kAllLayers = 999;
constexpr std::chrono::milliseconds kBackendWaitStep{100};
constexpr int kBackendWaitSteps = 150;
constexpr std::string_view kWarmupPrompt = "Hi";
constexpr Sampling kWarmup{4, 0.0F, 0.9F};

// At most one thread of the process holds the model library's back end; a newer one waits for an older one
// to free it.
std::atomic<bool> backend_held{false};

void take_backend(const loader::LlamaLibrary& llama) {
  for (int step = 0;; ++step) {
    bool expected = false;
    if (backend_held.compare_exchange_strong(expected, true)) break;
    if (step == kBackendWaitSteps) throw Error("llama.cpp backend init: BackendAlreadyInitialized");
    std::this_thread::sleep_for(kBackendWaitStep);
  }
  llama.llama_backend_init();
}

void free_backend(const loader::LlamaLibrary& llama) {
  llama.llama_backend_free();
  backend_held.store(false);
}

bool gpu_device_present(const loader::LlamaLibrary& llama) {
  for (size_t i = 0; i < llama.ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = llama.ggml_backend_dev_get(i);
    if (device != nullptr && llama.ggml_backend_dev_type(device) == GGML_BACKEND_DEVICE_TYPE_GPU) return true;
  }
  return false;
}

llama_model* load_model(const loader::LlamaLibrary& llama, const std::string& path, bool use_gpu) {
  llama_model_params params = llama.llama_model_default_params();
  // An explicitly empty device list keeps the model library off every GPU.
  static ggml_backend_dev_t no_devices[] = {nullptr};
  if (use_gpu) {
    log::info(kLogTarget, "LLM: requesting GPU offload (n_gpu_layers=999)");
    params.n_gpu_layers = kAllLayers;
  } else {
    log::info(kLogTarget, "LLM: using CPU only (no GPU device, n_gpu_layers=0)");
    params.n_gpu_layers = 0;
    params.devices = no_devices;
  }
  if (path.find('\0') != std::string::npos) throw Error("GGUF model load: the path holds a NUL character");
  llama_model* model = llama.llama_model_load_from_file(path.c_str(), params);
  if (model == nullptr) throw Error("GGUF model load: null result from llama cpp");
  return model;
}

// The loaded model and the back end it holds, freed together when the thread ends or a start-up step fails.
class LoadedModel {
public:
  LoadedModel(const loader::LlamaLibrary& llama, const ThreadInputs& inputs) : llama_(llama) {
    take_backend(llama);
    try {
      model_ = load_model(llama, inputs.model_path, inputs.use_gpu);
    } catch (...) {
      free_backend(llama);
      throw;
    }
  }
  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
  ~LoadedModel() {
    llama_.llama_model_free(model_);
    free_backend(llama_);
  }
  llama_model* get() const { return model_; }

private:
  const loader::LlamaLibrary& llama_;
  llama_model* model_ = nullptr;
};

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
