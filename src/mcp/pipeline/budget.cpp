#include "mcp/pipeline/budget.hpp"

#include <algorithm>

namespace zarn::mcp::pipeline {

BudgetSplit split_budget(uint64_t max_tokens, TaskIntent intent, const PlannedSteps& steps) {
  const auto share = [max_tokens](uint64_t pct) {
    return max_tokens / 100 * pct + max_tokens % 100 * pct / 100;
  };
  BudgetSplit split;
  if (steps.memory) split.memory = share(kMemorySharePct);
  if (steps.impact) {
    uint64_t pct = kImpactSharePct[static_cast<size_t>(intent)];
    if (steps.explicit_plan) pct = std::max(pct, kExplicitImpactFloorPct);
    split.impact = share(pct);
  }
  if (steps.flow) split.flow = share(kFlowSharePct);
  split.capsule = max_tokens - split.memory - split.impact - split.flow;
  return split;
}

}  // namespace zarn::mcp::pipeline
