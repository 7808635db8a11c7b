#pragma once
// Why the daemon does not use the model: one process-wide text, set while the daemon starts and read by
// whoever tells clients about the model. Absent once the model worker runs. Any thread.

#include <optional>
#include <string>

namespace zarn::config {

void set_llm_unavailable_reason(std::string reason);
void clear_llm_unavailable_reason();
std::optional<std::string> llm_unavailable_reason();

}  // namespace zarn::config
