#pragma once
// The texts the system sends to a language model and the cleaning of what comes back. Models are small and
// answer in a few tokens after a short tag; whatever they answer is untrusted text. Pure functions and
// constants: any thread may use them.

#include <string>
#include <string_view>

namespace zarn::prose_compress::llm::prompts {

// A Markdown code fence (backticks, or tildes) that a model wrapped around its answer removed, with the
// opening line that carries its language tag; any other text comes back unchanged.
std::string strip_code_fences(std::string_view answer);

}  // namespace zarn::prose_compress::llm::prompts
