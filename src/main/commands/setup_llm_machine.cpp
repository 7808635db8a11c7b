#include "base/error.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/system.hpp"

namespace zarn::main::commands {
namespace {

constexpr const char* kCudaDriver = "libcuda.so.1";
constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

}  // namespace

AcceleratorKind cuda_driver_present() {
  try {
    platform::DynamicLibrary::open(kCudaDriver);
    return AcceleratorKind::cuda;
  } catch (const Error&) {
    return AcceleratorKind::cpu_only;
  }
}

HardwareInfo detect_hardware() {
  const std::optional<platform::MemoryInfo> memory = platform::memory_info();
  return {.gpu = std::string(kCudaBuildGpu),
          .cpu_cores = platform::processor_count(),
          .ram_total_gb = memory ? static_cast<double>(memory->total_bytes) / kBytesPerGiB : 0.0};
}

std::optional<prose_compress::llm::loader::RepoInfo> try_repo_info() {
  try {
    return prose_compress::llm::loader::repo_info(prose_compress::llm::loader::kBuiltinModel.repo);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace zarn::main::commands
