#include <fmt/core.h>

#include <algorithm>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/plugins.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "platform/fs.hpp"
#include "platform/user.hpp"

namespace zarn::main::commands {
namespace {

namespace backend = prose_compress::llm::backend;
namespace fs = std::filesystem;

std::string_view accelerator_text(AcceleratorKind kind) {
  switch (kind) {
    case AcceleratorKind::cuda:
      return "CUDA (NVIDIA driver detected)";
    case AcceleratorKind::metal:
      return "Metal (macOS built-in)";
    case AcceleratorKind::cpu_only:
      break;
  }
  return "CPU only (no GPU driver detected)";
}

bool lists_cuda_file(const std::optional<fs::path>& folder) {
  if (!folder) return false;
  try {
    const std::vector<platform::FolderEntry> entries = platform::list_folder(*folder);
    return std::any_of(entries.begin(), entries.end(), [](const platform::FolderEntry& e) {
      return e.name.find("cuda") != std::string::npos;
    });
  } catch (const Error&) {
    return false;
  }
}

// The model library's files beside the program, sorted by name; none when the folder cannot be listed.
std::vector<std::string> runtime_libraries(const fs::path& folder) {
  std::vector<std::string> names;
  try {
    for (const platform::FolderEntry& entry : platform::list_folder(folder)) {
      const std::string_view name = entry.name;
      if (name.find("ggml") != std::string_view::npos || name.find("llama") != std::string_view::npos ||
          name.ends_with("metallib"))
        names.push_back(entry.name);
    }
  } catch (const Error&) {
    names.clear();
  }
  return names;
}

void print_runtime(AcceleratorKind accelerator) {
  fmt::print("\n  Runtime library check:\n");
  if (const std::optional<fs::path> program = platform::current_executable()) {
    const fs::path folder = program->parent_path();
    fmt::print("    Binary dir:  {}\n", folder.native());
    const std::vector<std::string> names = runtime_libraries(folder);
    if (names.empty()) {
      fmt::print("    Libraries:   (none found — binary package is incomplete)\n");
    } else {
      fmt::print("    Libraries:   {} file(s)\n", names.size());
      for (const std::string& name : names) fmt::print("      - {}\n", name);
    }
  }
  const backend::LlmRuntimeScan scan = backend::scan_llm_runtime();
  fmt::print("    Backends registered: {}{}\n", scan.backend_count,
             scan.backend_count == 0 ? "  ← BROKEN: model load will fail." : "");
  if (scan.backend_count == 0) {
    if (scan.cpu_backend && scan.cpu_backend->path) {
      fmt::print("      cpu backend: {}\n", scan.cpu_backend->path->native());
    }
    const bool explained = scan.cpu_backend && scan.cpu_backend->diagnostic;
    fmt::print("      reason:      {}\n",
               explained ? *scan.cpu_backend->diagnostic
                         : "unknown — cpu backend probes OK in isolation; check daemon.log");
  }
  if (scan.gpu_offload != backend::GpuOffload::none_found && scan.cuda_plugin) {
    if (scan.gpu_offload == backend::GpuOffload::loads) {
      fmt::print("    GPU offload:  AVAILABLE — CUDA backend loads ({})\n", scan.cuda_plugin->native());
    } else {
      fmt::print(
          "    GPU offload:  UNAVAILABLE — CUDA plugin present but cannot load; inference runs on CPU.\n");
      if (scan.cuda_plugin_error) fmt::print("      reason:     {}\n", *scan.cuda_plugin_error);
      fmt::print(
          "      fix:        run `zarn setup-llm --install` to fetch the CUDA 12 runtime\n"
          "                  (libcudart/libcublas/libcublasLt, ~550 MB, one-time), or\n"
          "                  install the CUDA Toolkit 12 system-wide.\n");
    }
  } else if (accelerator == AcceleratorKind::cuda) {
    fmt::print("    GPU offload:  CUDA driver detected but no plugin loaded — running on CPU.\n");
  }
}

void print_verdict() {
  const std::optional<backend::GpuVerdict> verdict = backend::read_gpu_verdict();
  if (!verdict) return;
  const size_t end = verdict->text.find('\n');
  const std::string first(text::trim(std::string_view(verdict->text).substr(0, end)));
  if (verdict->current) {
    fmt::print(
        "    GPU in use:   NO — disabled by this build after a failed attempt.\n"
        "      verdict:    {}\n      marker:     {}\n"
        "      retry:      delete that file (for example after a driver update)\n",
        first, verdict->path.native());
  } else {
    fmt::print(
        "    GPU in use:   yes — an older build's verdict is on disk and no longer applies.\n"
        "      spent:      {} ({})\n",
        first, verdict->path.native());
  }
}

}  // namespace

void print_llm_status(const config::LlmConfig& config) {
  fmt::print("\n  zarn — LLM compression status\n\n  Build:       includes local_llm feature\n");
  fmt::print("  Enabled:     {}\n  Model:       {}\n  HF repo:     {}\n  HF file:     {}\n", config.enabled,
             config.display_name, config.hf_repo, config.hf_file);
  fmt::print("  Installed:   {}\n",
             config.model_path.empty() ? std::string("no") : fmt::format("yes ({})", config.model_path));
  fmt::print("  Operational: {}\n", config.is_usable());
  const AcceleratorKind accelerator = cuda_driver_present();
  fmt::print("  Accelerator: {}\n", accelerator_text(accelerator));
  if (accelerator == AcceleratorKind::cuda) {
    const std::optional<fs::path> plugins = backend::plugins_dir();
    fmt::print(
        "  Plugin:      {}\n",
        lists_cuda_file(plugins)
            ? fmt::format("downloaded ({}) — load state under \"GPU offload\" below", plugins->native())
            : std::string("no (run `zarn setup-llm --install` to download)"));
  }
  const HardwareInfo hardware = detect_hardware();
  fmt::print("\n  Hardware detection:\n    CPU cores: {}\n    RAM total: {:.1f} GB\n    GPU:       {}\n",
             hardware.cpu_cores, hardware.ram_total_gb, hardware.gpu);
  print_runtime(accelerator);
  print_verdict();
  // What the workspace's daemon serves is added with the daemon's client.
  fmt::print("\n");
}

}  // namespace zarn::main::commands
