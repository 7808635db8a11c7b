#pragma once
// One pipeline run in progress: the steps of its plan executed one by one against the context, what each
// found kept until the answer is rendered. Owned by the run's thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/capsule/records.hpp"
#include "mcp/pipeline/budget.hpp"
#include "mcp/pipeline/output.hpp"
#include "mcp/pipeline/planning.hpp"
#include "mcp/pipeline/request.hpp"
#include "mcp/pipeline/request_context.hpp"
#include "mcp/pipeline/result.hpp"
#include "mcp/pipeline/steps.hpp"

namespace zarn::mcp::pipeline {

// "capsule", "impact", "flow", "memory_search" or "save_observation", as agents name the steps.
std::string_view step_name(const PipelineStep& step);

class RunState {
public:
  RunState(const PipelineContext& context, const PipelineRequest& request, TaskIntent intent,
           BudgetSplit budget);

  // Throws the step's `Error`.
  void execute(const PipelineStep& step);
  void fail(std::string_view step, std::string error);
  // The answer and its summary; the step counts are the caller's.
  PipelineResult finish();

private:
  void run_capsule(bool include_tests);
  void ask_model(capsule::CapsuleRequest request);
  std::vector<std::string> unmatched_words() const;
  int64_t whole_file_tokens() const;

  const PipelineContext& context_;
  const PipelineRequest& request_;
  BudgetSplit budget_;
  int64_t now_;
  capsule::ContextCapsule capsule_;
  std::vector<CodePivot> code_pivots_;
  Findings findings_;
};

// The pivots as the answer shows them: source, skeleton or, in the compact mode, an outline with a V-REF
// marker; and the legend of the outlines' words. Stores the markers (a side effect).
void view_pivots(const PipelineContext& context, const PipelineRequest& request,
                 const std::vector<capsule::CapsulePivot>& pivots, Findings& findings);

}  // namespace zarn::mcp::pipeline
