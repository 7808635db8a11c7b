#pragma once
// The middle stage of the preprocessor: seeds the references of a task from the ranked search and, when
// the seed names fewer than three, lets the model walk the code graph with the index tools for a few turns
// within a deadline. Every reference it passes on is confirmed against the index. Runs on the preprocessing
// job's thread and keeps nothing between calls.

#include <string>
#include <string_view>

#include "llm/preprocess.hpp"

namespace zarn::prose_compress::llm::preprocess {

// "ctx: " and the found references joined with "; ", a line feed and the intent's hint; or a final answer
// the model gave or that was salvaged from its output. Throws `Error` when nothing was found.
std::string agentic_loop_v2(std::string_view task, std::string_view intent, const PreprocessContext& context);

// The hint line of an intent ("debug", "modify", "refactor"; any other text explores).
std::string_view intent_hint(std::string_view intent);

}  // namespace zarn::prose_compress::llm::preprocess
