#pragma once
// Making the model library's compute back ends available, and explaining why one does not load. Back ends
// are plug-in libraries that the model library registers at run time. They are looked for only in folders
// that we own: the program's folder and the per-user plugins folder. The model library's default places
// include the current folder, that is whatever repository the user stands in, so they are never searched.
// Any thread may call; the loading runs once per process.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zarn::prose_compress::llm::backend {

namespace fs = std::filesystem;

// `<application data>/zarn/plugins`, where `setup-llm` installs the GPU plug-in and its runtime.
std::optional<fs::path> plugins_dir();

// Registers the plug-ins of the program's folder and of the plugins folder, preloading the GPU runtime
// libraries found in the latter first. The first call does the work; others wait for it. Without the model
// library it does nothing.
void load_backend_plugins();
// The work behind `load_backend_plugins`, on given folders and without the once guard.
void register_plugins(const std::optional<fs::path>& program, const std::optional<fs::path>& plugins);

// Test-loads one library and unloads it again. None when it loads, else the failure text.
std::optional<std::string> probe_library_load(const fs::path& path);

// The CPU plug-in next to the program and what is wrong with it.
struct CpuBackendCheck {
  std::optional<fs::path> path;           // the baseline CPU plug-in, when one is there
  std::optional<std::string> diagnostic;  // missing, or its load failure
};
// Both empty when the program's folder is unknown.
CpuBackendCheck check_cpu_backend_library();

enum class GpuOffload { not_loading = 0, loads = 1, none_found = 2 };

// What the status report shows about the runtime.
struct LlmRuntimeScan {
  size_t backend_count = 0;
  std::optional<CpuBackendCheck> cpu_backend;  // only when no back end registered
  std::optional<fs::path> cuda_plugin;
  std::optional<std::string> cuda_plugin_error;
  GpuOffload gpu_offload = GpuOffload::none_found;
};
LlmRuntimeScan scan_llm_runtime();

// The number of registered back ends; 0 when the model library cannot be loaded.
size_t registered_backend_count();

}  // namespace zarn::prose_compress::llm::backend
