#pragma once
// What the pipeline asks the local model when the daemon runs one, one call after another, each with its
// own time limit: the task's intent, the task preprocessor's "ctx:" line, search terms that may lift weak
// results, and a re-ranking of the pivots. No answer, or an answer that does not read, leaves the run as it
// would be without a model. Called on the run's thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/llm_config.hpp"
#include "mcp/capsule/records.hpp"
#include "mcp/pipeline/intent.hpp"
#include "mcp/pipeline/request.hpp"
#include "mcp/pipeline/request_context.hpp"

namespace zarn::mcp::pipeline {

// The model's intent for the task, asked only for the preset "auto" (5 s).
std::optional<TaskIntent> model_intent(const PipelineContext& context, const PipelineRequest& request);

// The preprocessor's lines ("ctx: ..." and maybe "hint: ...") for the task, when the model is enabled with
// `smart_preprocess`; waits `preprocess_timeout_ms`.
std::optional<std::string> preprocessed_context(const PipelineContext& context, std::string_view task);

// Search terms the model suggests for a task whose best score stays under 20 (5 s): identifier words of its
// answer that the task does not hold, at most 10 looked at, each kept when 1 to 10 symbols bear its name,
// at most 6.
std::vector<std::string> model_expansion_terms(const PipelineContext& context, std::string_view task,
                                               float best_score);

// "1. path::first line (L3-L9)", one line a pivot, for the model to choose from.
std::string numbered_lines(const std::vector<capsule::CapsulePivot>& pivots);

// The 0-based picks of a comma-separated answer of 1-based numbers: pieces that are empty, signs alone,
// not decimal, too large, 0 or above `candidates` are skipped; repeats and order are kept.
std::vector<size_t> picked_numbers(std::string_view answer, size_t candidates);

// With three pivots or more, the model's picks move to the front, in its order, once each (5 s).
void rerank_pivots(const PipelineContext& context, std::string_view task,
                   std::vector<capsule::CapsulePivot>& pivots);

}  // namespace zarn::mcp::pipeline
