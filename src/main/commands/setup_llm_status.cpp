#include <fmt/core.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/plugins.hpp"
#include "llm/loader/runtime_files.hpp"
#include "main/commands/daemon_target.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "main/words.hpp"
#include "platform/fs.hpp"
#include "platform/user.hpp"
#include "protocol/client.hpp"
#include "utils/paths.hpp"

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
      if (prose_compress::llm::loader::find_runtime_library_name(entry.name)) names.push_back(entry.name);
    }
  } catch (const Error&) {
    names.clear();
  }
  return names;
}

// True when the CUDA plug-in loads.
bool print_runtime(AcceleratorKind accelerator) {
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
  return scan.gpu_offload == backend::GpuOffload::loads && scan.cuda_plugin;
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

// What the workspace's daemon serves right now, beside what this machine could do.
void print_daemon_now(bool cuda_loads) {
  std::error_code ec;
  fs::path workspace = fs::current_path(ec);
  if (ec) workspace = ".";
  if (std::optional<fs::path> root = utils::find_repo_root(workspace)) workspace = *root;
  const std::optional<Json> reply =
      protocol::daemon_call(daemon_target_from_env(workspace), "index_status", Json::object());
  if (!reply) {
    fmt::print(
        "    Daemon now:   no daemon answered for {}\n"
        "      note:       the lines above are this machine's CAPABILITY, not what an agent is being "
        "served\n",
        workspace.native());
    return;
  }
  const std::string version = json::text_or(*reply, "daemon_version", "?");
  // The daemon names its compressor under `compression`.
  const std::string compressor = json::text_or(*reply, "compression", "?");
  const std::string inference = json::text_or(*reply, "llm_inference", "");
  if (compressor == "llm" && !inference.empty()) {
    fmt::print("    Daemon now:   v{} running the model on {}\n", version, text::to_upper(inference));
    if (compare_cpu_word(inference) && cuda_loads) {
      fmt::print(
          "      note:       the GPU backend loads, but THIS daemon did not take it\n"
          "      retry:      zarn daemon-cmd restart\n");
    }
  } else if (compressor == "llm") {
    fmt::print("    Daemon now:   v{} running the model\n", version);
  } else {
    fmt::print("    Daemon now:   v{} using the {} compressor — the model is NOT loaded in it\n", version,
               compressor);
    if (std::optional<std::string> reason = read_llm_inactive_reason(*reply)) {
      fmt::print("      reason:     {}\n", *reason);
    }
  }
}

}  // namespace

std::optional<std::string> read_llm_inactive_reason(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto it = reply.find("llm_inactive_reason");
  if (it == reply.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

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
  const bool cuda_loads = print_runtime(accelerator);
  print_verdict();
  print_daemon_now(cuda_loads);
  fmt::print("\n");
}

}  // namespace zarn::main::commands
