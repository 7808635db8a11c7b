#pragma once
// The first references of a task, before any model turn: the ranked search's best hits, or, when it finds
// nothing, the symbols whose names hold the task's first meaningful words. Called on the loop's thread.

#include "llm/preprocess.hpp"
#include "llm/preprocess/state.hpp"

namespace zarn::prose_compress::llm::preprocess {

// Fills `found` with up to five "{file}::{name} L{line}" entries and sets `last_result` to the seed listing
// the model sees first. Returns the best search score, 0 without search hits.
float seed_found(std::string_view task, const PreprocessContext& context, AgenticState& state);

}  // namespace zarn::prose_compress::llm::preprocess
