#include "mcp/pipeline/run.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "mcp/pipeline/budget.hpp"
#include "mcp/pipeline/intent.hpp"
#include "mcp/pipeline/model_calls.hpp"
#include "mcp/pipeline/planning.hpp"
#include "mcp/pipeline/run_steps.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::pipeline";

// Closes the channel however the run ends, so that the receiver stops waiting.
struct ChannelCloser {
  ProgressChannel* channel;
  ~ChannelCloser() {
    if (channel) channel->close();
  }
};

TaskIntent planning_intent(const PipelineRequest& request, TaskIntent classified) {
  return intent_named(request.preset).value_or(classified);
}

PlannedSteps planned(const std::vector<PipelineStep>& plan, bool explicit_plan) {
  PlannedSteps steps{.explicit_plan = explicit_plan};
  for (const PipelineStep& step : plan) {
    steps.impact |= std::holds_alternative<step::Impact>(step);
    steps.flow |= std::holds_alternative<step::Flow>(step);
    steps.memory |= std::holds_alternative<step::MemorySearch>(step);
  }
  return steps;
}

}  // namespace

PipelineResult run_pipeline_streaming(const PipelineContext& context, const PipelineRequest& request,
                                      std::shared_ptr<ProgressChannel> progress) {
  ChannelCloser closer{progress.get()};
  const time::Instant started = time::SteadyClock::now();
  const TaskIntent classified =
      model_intent(context, request)
          .value_or(intent_named(classify_intent(request.task)).value_or(TaskIntent::explore));
  const TaskIntent intent = planning_intent(request, classified);
  const std::vector<PipelineStep> plan = request.steps
                                             ? steps_from_explicit(*request.steps, request.include_tests)
                                             : steps_for_intent(request.preset, classified, request);
  RunState run(context, request, intent,
               split_budget(request.max_tokens, intent, planned(plan, request.steps.has_value())));
  int64_t executed = 0;
  for (const PipelineStep& step : plan) {
    const std::string_view name = step_name(step);
    bool ok = true;
    try {
      run.execute(step);
    } catch (const Error& e) {
      if (std::holds_alternative<step::Capsule>(step)) throw;
      ok = false;
      log::warn(kLogTarget, "Pipeline step {} failed: {}", debug_text(step), e.message());
      run.fail(name, e.message());
    }
    executed += ok;
    if (progress) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - started).count();
      progress->push(Json{{"type", "chunk"},
                          {"step", name},
                          {"status", ok ? "ok" : "failed"},
                          {"steps_executed", executed},
                          {"steps_total", plan.size()},
                          {"elapsed_ms", elapsed}});
    }
  }
  PipelineResult result = run.finish();
  result.steps_executed = executed;
  result.steps_total = static_cast<int64_t>(plan.size());
  return result;
}

PipelineResult run_pipeline(const PipelineContext& context, const PipelineRequest& request) {
  return run_pipeline_streaming(context, request, nullptr);
}

}  // namespace zarn::mcp::pipeline
