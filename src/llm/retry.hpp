#pragma once
// Compression of prose that is checked before it is trusted: the rules first, the model only when the rules'
// result breaks something the validator guards, and the rules' result whenever the model fails. Blocks for
// at most one generation; any thread may call it.

#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_backend.hpp"

namespace zarn::prose_compress::llm::retry {

// Never fails. The model's answer is returned only when it passes validation against `text`; otherwise the
// rules' result, even when that failed validation too. `symbols` must survive verbatim.
std::string compress_with_retries(LlmBackend& backend, std::string_view text,
                                  const std::vector<std::string>& symbols, const GenerateOptions& options);

}  // namespace zarn::prose_compress::llm::retry
