#pragma once
// How a run's token budget is shared among its steps: memory and impact take fixed shares by intent, an
// impact or flow step the agent asked for by name takes at least its floor, and the capsule takes the rest.
// Pure arithmetic; any thread.

#include <array>
#include <cstdint>

#include "mcp/pipeline/intent.hpp"

namespace zarn::mcp::pipeline {

// Percent of the budget for impact, by intent number: explore, modify, debug, refactor.
inline constexpr std::array<uint64_t, 4> kImpactSharePct = {0, 20, 15, 30};
inline constexpr uint64_t kMemorySharePct = 10;
inline constexpr uint64_t kExplicitImpactFloorPct = 15;
inline constexpr uint64_t kFlowSharePct = 10;

// Which steps of a plan draw on the budget.
struct PlannedSteps {
  bool explicit_plan = false;  // the agent listed the steps
  bool impact = false;
  bool flow = false;
  bool memory = false;
};

struct BudgetSplit {
  uint64_t capsule = 0;
  uint64_t impact = 0;
  uint64_t flow = 0;
  uint64_t memory = 0;

  bool operator==(const BudgetSplit&) const = default;
};

// The shares of `max_tokens`; they never add up to more than it.
BudgetSplit split_budget(uint64_t max_tokens, TaskIntent intent, const PlannedSteps& steps);

}  // namespace zarn::mcp::pipeline
