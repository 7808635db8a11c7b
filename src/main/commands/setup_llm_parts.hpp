#pragma once
// The pieces of `setup-llm`, one file each: the setup itself, the status report, and what they ask of this
// machine. Main thread.

#include <optional>
#include <string>
#include <string_view>

#include "config/llm_config.hpp"
#include "llm/fetch_model.hpp"

namespace zarn::main::commands {

enum class AcceleratorKind : unsigned char { cuda, metal, cpu_only };

struct HardwareInfo {
  std::string gpu;
  unsigned cpu_cores = 1;
  double ram_total_gb = 0;
};

inline constexpr std::string_view kCudaBuildGpu = "CUDA build (NVIDIA GPU will be used if present)";

// `Cuda` when the NVIDIA driver library loads (it is unloaded at once).
AcceleratorKind cuda_driver_present();
HardwareInfo detect_hardware();

// The hub's current commit of the catalogue model; none when it cannot be asked (the setup stays silent).
std::optional<prose_compress::llm::loader::RepoInfo> try_repo_info();

// The interactive or `--install` setup; returns the exit status.
int run_llm_setup(config::LlmConfig& config, bool skip_consent);
void print_llm_status(const config::LlmConfig& config);

}  // namespace zarn::main::commands
