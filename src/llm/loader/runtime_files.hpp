#pragma once

// Which files beside the program belong to the model library, for the start-up diagnostics and the
// status report. Kept apart from the library's own header so that callers need no model headers.

#include <string_view>

namespace zarn::prose_compress::llm::loader {

// True when a file name belongs to the model library's runtime: it contains "ggml" or "llama", or ends with
// "metallib" (case-sensitive).
bool find_runtime_library_name(std::string_view file_name);

}  // namespace zarn::prose_compress::llm::loader
