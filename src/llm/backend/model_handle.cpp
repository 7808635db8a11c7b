#include "llm/backend/model_handle.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";
constexpr int32_t kAllLayers = 999;
constexpr std::chrono::milliseconds kBackendWaitStep{100};
constexpr int kBackendWaitSteps = 150;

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

}  // namespace

LoadedModel::LoadedModel(const loader::LlamaLibrary& llama, const ThreadInputs& inputs) : llama_(llama) {
  take_backend(llama);
  try {
    model_ = load_model(llama, inputs.model_path, inputs.use_gpu);
  } catch (...) {
    free_backend(llama);
    throw;
  }
}

LoadedModel::~LoadedModel() {
  llama_.llama_model_free(model_);
  free_backend(llama_);
}

bool gpu_device_present(const loader::LlamaLibrary& llama) {
  for (size_t i = 0; i < llama.ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = llama.ggml_backend_dev_get(i);
    if (device != nullptr && llama.ggml_backend_dev_type(device) == GGML_BACKEND_DEVICE_TYPE_GPU) return true;
  }
  return false;
}

}  // namespace zarn::prose_compress::llm::backend
