#pragma once
// The context pipeline: a task in, ranked and budgeted Markdown context out. It classifies the task, plans
// its steps, builds the capsule over every repository of the context, walks the pivots' blast radius and
// the flow between them, reads and writes agent memory, and renders everything within the request's token
// budget. Runs on the caller's thread and blocks on index reads; runs of separate requests may overlap.

#include <memory>

#include "base/bounded_queue.hpp"
#include "base/json_fwd.hpp"
#include "mcp/pipeline/request.hpp"
#include "mcp/pipeline/request_context.hpp"
#include "mcp/pipeline/result.hpp"

namespace zarn::mcp::pipeline {

// The progress channel of a streamed run, of this capacity. The run is its only sender; the receiver closes
// it when it stops reading, and the run's further events are then dropped.
using ProgressChannel = BoundedQueue<Json>;
inline constexpr size_t kProgressCapacity = 32;

// Throws the capsule step's `Error`; any other step that fails is named in the output instead.
PipelineResult run_pipeline(const PipelineContext& context, const PipelineRequest& request);

// The same run, sending one event after each step: {"type": "chunk", "step", "status" ("ok" or "failed"),
// "steps_executed", "steps_total", "elapsed_ms"}. A full channel makes the run wait. The channel is closed
// when the run ends, also by an error.
PipelineResult run_pipeline_streaming(const PipelineContext& context, const PipelineRequest& request,
                                      std::shared_ptr<ProgressChannel> progress);

}  // namespace zarn::mcp::pipeline
