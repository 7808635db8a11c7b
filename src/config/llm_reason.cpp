#include "config/llm_reason.hpp"

#include <mutex>

namespace zarn::config {
namespace {

struct Reason {
  std::mutex mutex;
  std::optional<std::string> text;
};

Reason& reason() {
  static Reason value;
  return value;
}

}  // namespace

void set_llm_unavailable_reason(std::string text) {
  std::lock_guard lock(reason().mutex);
  reason().text = std::move(text);
}

void clear_llm_unavailable_reason() {
  std::lock_guard lock(reason().mutex);
  reason().text.reset();
}

std::optional<std::string> llm_unavailable_reason() {
  std::lock_guard lock(reason().mutex);
  return reason().text;
}

}  // namespace zarn::config
