// What the inference thread derives from the settings and the program's folder at start-up.

#include <algorithm>
#include <array>
#include <vector>

#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/backend/inference_thread.hpp"
#include "llm/backend/plugins.hpp"
#include "llm/loader/llama_library.hpp"
#include "llm/loader/runtime_files.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::backend";
constexpr std::array<std::string_view, 4> kFlashOff = {"0", "off", "false", "disabled"};
constexpr std::array<std::string_view, 4> kFlashOn = {"1", "on", "true", "enabled"};
constexpr std::string_view kPlatform = "linux";

bool is_one_of(std::string_view word, const std::array<std::string_view, 4>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::string runtime_files(const std::optional<fs::path>& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  if (folder) {
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = text::to_valid_utf8(it->path().filename().native());
      if (loader::find_runtime_library_name(name)) names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return text::join(names, ", ");
}

}  // namespace

int32_t flash_attention_value(std::string_view setting) {
  std::string word = text::ascii_to_lower(text::trim(setting));
  if (is_one_of(word, kFlashOff)) {
    log::info(kLogTarget, "LLM: flash attention disabled by config");
    return 0;
  }
  if (is_one_of(word, kFlashOn)) {
    log::info(kLogTarget, "LLM: flash attention forced on by config");
    return 1;
  }
  return -1;
}

std::string missing_backend_message(const std::optional<std::string>& library_error) {
  std::string diagnostic;
  if (library_error) diagnostic += fmt::format(" Model library load failure: {}.", *library_error);
  if (std::optional<std::string> cpu = check_cpu_backend_library().diagnostic) {
    diagnostic += fmt::format(" CPU backend load failure: {}.", *cpu);
  }
  std::optional<fs::path> folder = loader::program_dir();
  return fmt::format(
      "No ggml backends registered after `ggml_backend_load_all()`.{} The zarn-core binary package may be "
      "missing its runtime shared libraries. Platform: {}. Binary dir: {}. Runtime files found: [{}]. Fix: "
      "reinstall zarn. Expected files next to the binary: libggml*, libllama*, default.metallib (macOS), "
      "ggml-cpu.dll + llama.dll (Windows).",
      diagnostic, kPlatform, folder ? folder->string() : "<unknown>", runtime_files(folder));
}

}  // namespace zarn::prose_compress::llm::backend
