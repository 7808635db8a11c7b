#pragma once
// The two files in `<home>/.zarn` that let the local model survive a GPU that takes the whole process down.
// `gpu-attempt` says how far the current GPU start has come ("loading the model", "running the model"),
// optionally followed by "|" and the number of retries spent; `gpu-unusable` is the verdict, written once a
// GPU start died, that keeps later starts of this version on the CPU. Plain files without locking: any thread
// or process may call, and the last writer wins. Without a home folder there are no markers, reads report
// absence and writes do nothing; write errors are ignored.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::prose_compress::llm::backend {

namespace fs = std::filesystem;

inline constexpr std::string_view kStageLoading = "loading the model";
inline constexpr std::string_view kStageRunning = "running the model";
// Stands in the verdict when `gpu-attempt` cannot be read.
inline constexpr std::string_view kStageStarting = "starting";

std::optional<fs::path> gpu_attempt_path();
std::optional<fs::path> gpu_unusable_path();

// The trimmed text of `gpu-attempt`; none when it cannot be read.
std::optional<std::string> read_gpu_attempt();
// The text before the first "|"; none when the file cannot be read.
std::optional<std::string> gpu_attempt_stage();
// The second "|" field as an unsigned decimal ("+" allowed); 0 when missing, malformed or unreadable.
uint32_t gpu_attempt_retries();

// Writes the stage, with "|" and the current retry count only when the count is not 0.
void mark_gpu_stage(std::string_view stage);
// Writes the current stage (or "running the model" when unreadable), "|" and the count plus one.
void bump_gpu_attempt_retries();
void remove_gpu_attempt();

// Writes `gpu-unusable` naming the stage of `gpu-attempt` ("starting" when unreadable).
void write_gpu_verdict();
// Deletes a `gpu-unusable` left by another version.
void remove_gpu_verdict();

struct GpuVerdict {
  fs::path path;
  std::string text;
  bool current = false;  // written by this version
};
// None without a home folder or when the file cannot be read.
std::optional<GpuVerdict> read_gpu_verdict();

}  // namespace zarn::prose_compress::llm::backend
