#pragma once
// The answer side of the agentic loop: what the model's turn answer asks for, which of the references it
// names the index confirms, and how a final or an unstructured answer becomes a "ctx:" line. Nothing the
// model names passes unless the index knows it. Called on the loop's thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/preprocess.hpp"
#include "llm/preprocess/state.hpp"

namespace zarn::prose_compress::llm::preprocess {

// The first action line of a cleaned answer: "D:" and the final answer, or "C:", a tool's letter and its
// argument. A "C:" line with an argument but an unknown letter ends the reading with no action.
std::optional<TurnAction> parse_turn_answer(std::string_view answer);

// Adds to `found` every file and qualified name of `text` that the index knows, as written.
void collect_valid_refs(std::string_view text, const PreprocessContext& context,
                        std::vector<std::string>& found);

// One "ctx:" line (the answer's own, its first line with a reference, or its confirmed references
// gathered), and its "hint:" line when it has one; none unless a reference of the ctx line is confirmed.
std::optional<std::string> convert_done_to_ctx(std::string_view text, const PreprocessContext& context);

// A final text salvaged from an answer without an action, or none when the loop should correct the model.
std::optional<std::string> handle_unparseable(std::string_view answer, uint32_t turn,
                                              const PreprocessContext& context, AgenticState& state);

}  // namespace zarn::prose_compress::llm::preprocess
