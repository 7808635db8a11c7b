#pragma once
// One completion on the loaded model: a fresh inference context per call, the whole prompt decoded in one
// batch, then one token at a time with a greedy sampler until an end-of-generation token or the budget. The
// same prompt and settings give the same text. Called on the inference thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "llm/loader/llama_library.hpp"

namespace zarn::prose_compress::llm::backend {

inline constexpr uint32_t kContextTokens = 4096;

struct Sampling {
  uint64_t max_tokens = 0;
  float temperature = 0.0F;
  float top_p = 0.9F;
  int32_t flash_attention = -1;  // -1 automatic, 0 off, 1 on
};

// The pieces of the generated tokens, as valid UTF-8 (malformed bytes become U+FFFD). Throws `Error` whose
// message names the failing step: "context: ", "tokenize: ", "batch add: ", "prompt decode: ", "batch: " or
// "decode: "; nothing generated before a failure is returned.
std::string generate_text(const loader::LlamaLibrary& llama, llama_model* model, std::string_view prompt,
                          const Sampling& sampling);

}  // namespace zarn::prose_compress::llm::backend
