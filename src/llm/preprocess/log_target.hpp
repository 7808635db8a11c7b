#pragma once
// The log target that every stage of the task preprocessor writes to, and the cap on quoted model text.

#include <cstddef>
#include <string_view>

namespace zarn::prose_compress::llm::preprocess {

inline constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::preprocess";

// Log lines quote at most this much of a loop text or a filtered text, cut on a character boundary.
inline constexpr size_t kQuotedOutputBytes = 200;

}  // namespace zarn::prose_compress::llm::preprocess
