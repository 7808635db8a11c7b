#include "llm/backend/plugins.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/backend/log_forward.hpp"
#include "llm/loader/llama_library.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/preload.hpp"
#include "utils/paths.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";

// The GPU runtime that the CUDA plug-in links against, in the order it must be loaded. The first prefix that
// matches gives the rank, so "libcublaslt" is told from "libcublas".
constexpr std::array<std::string_view, 4> kGpuRuntimePrefixes = {"libcudart", "libnvrtc", "libcublaslt",
                                                                 "libcublas"};
constexpr std::string_view kCpuPluginPrefix = "libggml-cpu-";
constexpr std::string_view kBaselineCpuPlugin = "libggml-cpu-x64.so";

bool is_shared_library(std::string_view lower_name) {
  return lower_name.ends_with(".so") || lower_name.find(".so.") != std::string_view::npos;
}

std::optional<size_t> gpu_runtime_rank(const std::string& file_name) {
  std::string lower = text::ascii_to_lower(file_name);
  if (!is_shared_library(lower)) return std::nullopt;
  for (size_t rank = 0; rank < kGpuRuntimePrefixes.size(); ++rank) {
    if (lower.starts_with(kGpuRuntimePrefixes[rank])) return rank;
  }
  return std::nullopt;
}

// The entries of a folder whose names are valid text, sorted by name; none when it cannot be listed.
std::vector<fs::path> files_of(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (text::is_valid_utf8(it->path().filename().native())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void load_plugins_from(const loader::LlamaLibrary& llama, const fs::path& folder) {
  const std::string& native = folder.native();
  if (native.find('\0') != std::string::npos) return;
  llama.ggml_backend_load_all_from_path(text::to_valid_utf8(native).c_str());
}

void preload_gpu_runtime(const fs::path& plugins) {
  std::vector<std::pair<size_t, fs::path>> runtime;
  for (fs::path& file : files_of(plugins)) {
    if (std::optional<size_t> rank = gpu_runtime_rank(file.filename().string())) {
      runtime.emplace_back(*rank, std::move(file));
    }
  }
  std::stable_sort(runtime.begin(), runtime.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rank, path] : runtime) {
    try {
      platform::preload_library(path);
      log::info(kLogTarget, "preloaded bundled CUDA runtime: {}", path.string());
    } catch (const Error& e) {
      log::debug(kLogTarget, "could not preload {} ({})", path.string(), e.message());
    }
  }
}

bool is_cuda_plugin(const std::string& file_name) {
  std::string lower = text::ascii_to_lower(file_name);
  return lower.find("ggml") != std::string::npos && lower.find("cuda") != std::string::npos &&
         (lower.find(".so") != std::string::npos || lower.ends_with(".dll") || lower.ends_with(".dylib"));
}

}  // namespace

std::optional<fs::path> plugins_dir() {
  std::optional<fs::path> data = utils::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "zarn" / "plugins";
}

void load_backend_plugins() {
  static std::once_flag once;
  std::call_once(once, [] { register_plugins(loader::program_dir(), plugins_dir()); });
}

void register_plugins(const std::optional<fs::path>& program, const std::optional<fs::path>& plugins) {
  const loader::LlamaLibrary* llama = nullptr;
  try {
    llama = &loader::llama_library();
  } catch (const Error&) {
    return;  // the inference thread and the status report explain a missing library
  }
  forward_model_logs(*llama);
  if (program) load_plugins_from(*llama, *program);
  std::error_code ec;
  if (!plugins || !fs::is_directory(*plugins, ec)) return;
  preload_gpu_runtime(*plugins);
  load_plugins_from(*llama, *plugins);
}

std::optional<std::string> probe_library_load(const fs::path& path) {
  try {
    platform::DynamicLibrary::open(path);
    return std::nullopt;
  } catch (const Error& e) {
    return e.message();
  }
}

CpuBackendCheck check_cpu_backend_library() {
  std::optional<fs::path> program = loader::program_dir();
  if (!program) return {};
  std::vector<fs::path> plugins;
  for (fs::path& file : files_of(*program)) {
    std::string name = file.filename().string();
    if (name.starts_with(kCpuPluginPrefix) && name.ends_with(".so")) plugins.push_back(std::move(file));
  }
  if (plugins.empty()) {
    return {std::nullopt, fmt::format("{}*.so not found next to the binary ({}) — the package is incomplete, "
                                      "reinstall it",
                                      kCpuPluginPrefix, program->string())};
  }
  auto baseline = std::find_if(plugins.begin(), plugins.end(),
                               [](const fs::path& p) { return p.filename() == kBaselineCpuPlugin; });
  fs::path path = baseline != plugins.end() ? *baseline : plugins.front();
  return {path, probe_library_load(path)};
}

size_t registered_backend_count() {
  try {
    return loader::llama_library().ggml_backend_reg_count();
  } catch (const Error&) {
    return 0;
  }
}

LlmRuntimeScan scan_llm_runtime() {
  load_backend_plugins();
  LlmRuntimeScan scan;
  scan.backend_count = registered_backend_count();
  if (scan.backend_count == 0) scan.cpu_backend = check_cpu_backend_library();
  std::optional<fs::path> plugins = plugins_dir();
  if (!plugins) return scan;
  std::vector<fs::path> files = files_of(*plugins);
  auto plugin = std::find_if(files.begin(), files.end(),
                             [](const fs::path& p) { return is_cuda_plugin(p.filename().string()); });
  if (plugin == files.end()) return scan;
  scan.cuda_plugin = *plugin;
  scan.cuda_plugin_error = probe_library_load(*plugin);
  scan.gpu_offload = scan.cuda_plugin_error ? GpuOffload::not_loading : GpuOffload::loads;
  return scan;
}

}  // namespace zarn::prose_compress::llm::backend
