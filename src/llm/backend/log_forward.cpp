#include "llm/backend/log_forward.hpp"

#include <mutex>
#include <string>

#include "base/log.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

struct LineBuffer {
  std::mutex mutex;
  std::string pending;
  log::Level level = log::Level::info;
};

std::optional<log::Level> level_of(ggml_log_level level) {
  switch (level) {
    case GGML_LOG_LEVEL_DEBUG:
      return log::Level::debug;
    case GGML_LOG_LEVEL_INFO:
      return log::Level::info;
    case GGML_LOG_LEVEL_WARN:
      return log::Level::warn;
    case GGML_LOG_LEVEL_ERROR:
      return log::Level::error;
    default:
      return std::nullopt;  // a continuation keeps the level of the line it continues
  }
}

void forward(ggml_log_level level, const char* text, void* user_data) {
  if (text == nullptr) return;
  auto& buffer = *static_cast<LineBuffer*>(user_data);
  std::lock_guard lock(buffer.mutex);
  if (std::optional<log::Level> own = level_of(level); own && buffer.pending.empty()) buffer.level = *own;
  buffer.pending += text;
  for (size_t end; (end = buffer.pending.find('\n')) != std::string::npos;) {
    std::string line = buffer.pending.substr(0, end);
    buffer.pending.erase(0, end + 1);
    if (!line.empty()) log::emit(buffer.level, kModelLibraryLogTarget, {}, "{}", line);
  }
}

}  // namespace

void forward_model_logs(const loader::LlamaLibrary& llama) {
  // One buffer a library, since their lines interleave.
  static LineBuffer* llama_lines = new LineBuffer;
  static LineBuffer* ggml_lines = new LineBuffer;
  llama.llama_log_set(forward, llama_lines);
  llama.ggml_log_set(forward, ggml_lines);
}

}  // namespace zarn::prose_compress::llm::backend
