#pragma once
// The pieces of `setup-llm`, one file each: the setup itself, the status report, and what they ask of this
// machine. Main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "config/llm_config.hpp"
#include "llm/fetch_model.hpp"

namespace zarn::main::commands {

namespace fs = std::filesystem;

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

// The settings that name the package index (CUDA runtime wheels) and the plug-in registry; neither has a
// default.
inline constexpr const char* kPackageIndexSetting = "ZARN_PACKAGE_INDEX_URL";
inline constexpr const char* kPluginRegistrySetting = "ZARN_PLUGIN_REGISTRY_URL";

// Puts the CUDA 12 runtime libraries into `folder`: true when all of them are there at the end, false when
// some wheel lacked one. Throws `Error` whose outermost text names the failing step.
bool ensure_cuda_runtime(const std::filesystem::path& folder);
// Installs the CUDA back-end plug-in of this version into the plugins folder and returns that folder.
std::filesystem::path install_cuda_plugin();

// The interactive or `--install` setup; returns the exit status.
int run_llm_setup(config::LlmConfig& config, bool skip_consent);
void print_llm_status(const config::LlmConfig& config);
// The daemon's reason for not running the model: the text under `llm_inactive_reason` of its `index_status`
// reply, when there is one.
std::optional<std::string> read_llm_inactive_reason(const Json& reply);

}  // namespace zarn::main::commands
