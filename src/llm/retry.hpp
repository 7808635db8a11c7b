#pragma once
// Compression of prose that is checked before it is trusted: the rules first, the model when the rules'
// result breaks something the validator guards or when the caller asks for the model, and the rules' result
// whenever the model fails or its answer loses what the validator guards. Blocks for at most one
// generation; any thread may call it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_backend.hpp"

namespace zarn::prose_compress::llm::retry {

enum class AskModel : uint8_t {
  WhenRulesFail,  // the background upgrades: a generation only where the rules cannot do it
  Always,         // the user asked for the model: it is asked, and its answer kept when it is sound
};

// Never fails. The model's answer is returned only when it passes validation against `text`, and, when the
// rules' result passes too, only when it is shorter; otherwise the rules' result, even when that failed
// validation too. `symbols` must survive verbatim.
std::string compress_with_retries(LlmBackend& backend, std::string_view text,
                                  const std::vector<std::string>& symbols, const GenerateOptions& options,
                                  AskModel ask = AskModel::WhenRulesFail);

}  // namespace zarn::prose_compress::llm::retry
