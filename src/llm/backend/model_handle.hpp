#pragma once
// The model loaded on the inference thread, with the model library's back end that it holds: at most one
// thread of the process holds that back end, and a newer thread waits for an older one to free it. Created,
// used and destroyed on the inference thread only.

#include "llm/backend/inference_thread.hpp"
#include "llm/loader/llama_library.hpp"

namespace zarn::prose_compress::llm::backend {

class LoadedModel {
public:
  // Throws `Error` when the back end stays held for 15 s or the model does not load; nothing is then held.
  LoadedModel(const loader::LlamaLibrary& llama, const ThreadInputs& inputs);
  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
  ~LoadedModel();
  llama_model* get() const { return model_; }

private:
  const loader::LlamaLibrary& llama_;
  llama_model* model_ = nullptr;
};

// A device of GPU type is registered with the model library.
bool gpu_device_present(const loader::LlamaLibrary& llama);

}  // namespace zarn::prose_compress::llm::backend
