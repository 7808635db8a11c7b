// Starting the local model: the GPU decision from the verdict markers, the inference thread, its readiness,
// and the CPU fallback after a failed GPU start.

#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/local_backend.hpp"
#include "platform/thread_name.hpp"
#include "utils/paths.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";

constexpr std::string_view kWarningCpuVerdict =
    "LLM: a GPU attempt did not survive on this machine, so the model runs on CPU. Everything else in zarn "
    "is "
    "unaffected. Upgrading zarn tries the GPU once more by itself; after a driver update, delete "
    "~/.zarn/gpu-unusable to try again now. If ~/.zarn/gpu-unusable says it died RUNNING the model rather "
    "than "
    "loading it, the kernel and the card disagree — delete that file and set flash_attention = \"off\" under "
    "[llm] to keep the GPU.";
constexpr std::string_view kWarningRetry =
    "LLM: the previous start did not complete an inference on the GPU. Trying once more — a second failure "
    "disables the GPU on this machine.";

// Whether this start may use the GPU, from what the last starts left behind.
bool decide_gpu() {
  if (!utils::home_dir()) return true;
  std::error_code ec;
  std::optional<fs::path> attempt = gpu_attempt_path();
  if (!fs::exists(*attempt, ec)) {
    std::optional<GpuVerdict> verdict = read_gpu_verdict();
    if (!verdict) return true;
    if (verdict->current) {
      log::warn(kLogTarget, "{}", kWarningCpuVerdict);
      return false;
    }
    remove_gpu_verdict();  // another version's verdict: the GPU gets a fresh chance
    return true;
  }
  if (gpu_attempt_stage() == kStageRunning && gpu_attempt_retries() == 0) {
    bump_gpu_attempt_retries();
    log::warn(kLogTarget, "{}", kWarningRetry);
    return true;
  }
  write_gpu_verdict();
  remove_gpu_attempt();
  log::warn(kLogTarget, "{}", kWarningCpuVerdict);
  return false;
}

}  // namespace

std::shared_ptr<LocalBackend> spawn_inference_thread(const fs::path& model_path,
                                                     const std::string& display_name, bool use_gpu,
                                                     std::chrono::milliseconds readiness_timeout) {
  if (use_gpu) mark_gpu_stage(kStageLoading);
  auto requests = std::make_shared<RequestChannel>(kRequestCapacity);
  auto readiness = std::make_shared<ReadinessChannel>(1);
  std::thread thread;
  try {
    thread = std::thread(
        [name = std::string(kThreadNamePrefix) + display_name](ThreadInputs inputs) {
          platform::set_current_thread_name(name);
          inference_thread_body(std::move(inputs));
        },
        ThreadInputs{model_path.string(), use_gpu, requests, readiness});
  } catch (const std::system_error& e) {
    throw Error::format("failed to spawn inference thread: {}", e.what());
  }

  std::optional<Readiness> ready = readiness->pop({}, readiness_timeout);
  readiness->close();
  if (use_gpu) {
    // A start that found no GPU device runs on the CPU and cannot crash on the GPU.
    bool cpu_only = ready && ready->ok && !ready->gpu_device_present;
    cpu_only ? remove_gpu_attempt() : mark_gpu_stage(kStageRunning);
  }
  if (ready && ready->ok) {
    return std::make_shared<LocalBackend>(requests, display_name, std::move(thread),
                                          use_gpu && ready->gpu_device_present);
  }
  requests->close();
  if (ready) {
    thread.join();  // it has failed and ends by itself at once
    throw Error(ready->failure);
  }
  thread.detach();
  throw Error::format("model load + warmup did not complete within 180s (mode: {})", use_gpu ? "gpu" : "cpu");
}

std::shared_ptr<LocalBackend> load_local_backend(std::string display_name, const fs::path& model_path,
                                                 bool prefer_gpu) {
  std::error_code ec;
  if (!fs::exists(model_path, ec)) {
    throw Error::format("Model file not found at {}. Run `zarn setup-llm` first.", model_path.string());
  }
  bool use_gpu = prefer_gpu && decide_gpu();
  try {
    return spawn_inference_thread(model_path, display_name, use_gpu);
  } catch (const Error& gpu_error) {
    if (!use_gpu) throw;
    log::warn(
        kLogTarget,
        "LLM GPU initialization failed ({}); retrying on CPU for this session. GPU stays preferred and is "
        "retried at the next start.",
        gpu_error.message());
    try {
      std::shared_ptr<LocalBackend> backend = spawn_inference_thread(model_path, display_name, false);
      backend->gpu_fallback_ = gpu_error.message();
      return backend;
    } catch (const Error& cpu_error) {
      throw Error::format("LLM failed to start on GPU ({}) and on CPU ({})", gpu_error.message(),
                          cpu_error.message());
    }
  }
}

}  // namespace zarn::prose_compress::llm::backend
