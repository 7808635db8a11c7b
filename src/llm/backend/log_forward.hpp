#pragma once
// Routes the model library's own log output (llama.cpp and ggml each) into our log, one event a complete
// line at that line's level, under the model library's target. Output that arrives in pieces is held until
// its line ends. Installed by every start of the inference thread; the line buffers live for the process.

#include "llm/loader/llama_library.hpp"

namespace zarn::prose_compress::llm::backend {

inline constexpr std::string_view kModelLibraryLogTarget = "zarn_core_lib::llama_cpp";

void forward_model_logs(const loader::LlamaLibrary& llama);

}  // namespace zarn::prose_compress::llm::backend
