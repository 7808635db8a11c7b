#include "llm/backend/gpu_markers.hpp"

#include <charconv>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "indexer/manifest.hpp"
#include "platform/atomic_file.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kAttemptFile = "gpu-attempt";
constexpr std::string_view kUnusableFile = "gpu-unusable";
constexpr mode_t kMarkerMode = 0644;

std::optional<fs::path> marker_path(std::string_view name) {
  std::optional<fs::path> home = utils::home_dir();
  if (!home) return std::nullopt;
  return *home / ".zarn" / name;
}

// The verdict counts for the program version that wrote it: "zarn 3.2.0 ".
std::string version_word() {
  return fmt::format("zarn {} ", indexer::incremental::kZarnVersion);
}

std::optional<std::string> read_marker(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  try {
    return utils::read_file(*path);
  } catch (const Error&) {
    return std::nullopt;
  }
}

void write_marker(const std::optional<fs::path>& path, std::string_view content) {
  if (!path) return;
  try {
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    platform::write_file_atomic(*path, content, kMarkerMode);
  } catch (const Error&) {
    // A marker that cannot be written only costs the crash protection of one start.
  }
}

void remove_marker(const std::optional<fs::path>& path) {
  std::error_code ec;
  if (path) fs::remove(*path, ec);
}

std::string attempt_text(std::string_view stage, uint32_t retries) {
  return retries == 0 ? std::string(stage) : fmt::format("{}|{}", stage, retries);
}

}  // namespace

std::optional<fs::path> gpu_attempt_path() {
  return marker_path(kAttemptFile);
}
std::optional<fs::path> gpu_unusable_path() {
  return marker_path(kUnusableFile);
}

std::optional<std::string> read_gpu_attempt() {
  std::optional<std::string> content = read_marker(gpu_attempt_path());
  if (!content) return std::nullopt;
  return std::string(text::trim(*content));
}

std::optional<std::string> gpu_attempt_stage() {
  std::optional<std::string> attempt = read_gpu_attempt();
  if (!attempt) return std::nullopt;
  return attempt->substr(0, attempt->find('|'));
}

uint32_t gpu_attempt_retries() {
  std::optional<std::string> attempt = read_gpu_attempt();
  if (!attempt) return 0;
  std::vector<std::string_view> fields = text::split(*attempt, '|');
  if (fields.size() < 2) return 0;
  std::string_view count = fields[1];
  if (count.starts_with('+')) count.remove_prefix(1);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), value);
  return ec == std::errc() && end == count.data() + count.size() && !count.empty() ? value : 0;
}

void mark_gpu_stage(std::string_view stage) {
  write_marker(gpu_attempt_path(), attempt_text(stage, gpu_attempt_retries()));
}

void bump_gpu_attempt_retries() {
  std::string stage = gpu_attempt_stage().value_or(std::string(kStageRunning));
  write_marker(gpu_attempt_path(), attempt_text(stage, gpu_attempt_retries() + 1));
}

void remove_gpu_attempt() {
  remove_marker(gpu_attempt_path());
}

void write_gpu_verdict() {
  std::string stage = gpu_attempt_stage().value_or(std::string(kStageStarting));
  write_marker(gpu_unusable_path(),
               fmt::format("{}did not survive {} on the GPU.\n"
                           "Delete this file to try the GPU again (for example after a driver update).\n"
                           "If it died running the model rather than loading it, the kernel and the card "
                           "disagree: keep the GPU and set flash_attention = \"off\" under [llm] instead.\n",
                           version_word(), stage));
}

void remove_gpu_verdict() {
  remove_marker(gpu_unusable_path());
}

std::optional<GpuVerdict> read_gpu_verdict() {
  std::optional<fs::path> path = gpu_unusable_path();
  std::optional<std::string> content = read_marker(path);
  if (!content) return std::nullopt;
  bool current = content->find(version_word()) != std::string::npos;
  return GpuVerdict{*path, std::move(*content), current};
}

}  // namespace zarn::prose_compress::llm::backend
