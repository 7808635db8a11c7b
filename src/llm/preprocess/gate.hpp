#pragma once
// The cheap tests in front of every model call of the preprocessor: whether a task may be about code at
// all, and whether it says so plainly enough that the model need not confirm it. Plain string scans; pure,
// any thread.

#include <cstddef>
#include <string_view>

namespace zarn::prose_compress::llm::preprocess {

// False for a trimmed task under `min_task_bytes`, small talk, and a short task with no sign of code.
bool fast_gate(std::string_view task, size_t min_task_bytes);

// An identifier with "_" or a code word, in a task of more than 30 bytes.
bool has_strong_code_signal(std::string_view task);

}  // namespace zarn::prose_compress::llm::preprocess
