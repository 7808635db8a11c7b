#pragma once
// The plan of a pipeline run: the steps it takes, in order, either derived from the task's intent or taken
// from the steps the agent lists itself. Pure functions of the request; any thread may call them. The only
// side effect is the warning for a step name that no step has.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mcp/pipeline/intent.hpp"
#include "mcp/pipeline/request.hpp"

namespace zarn::mcp::pipeline {

namespace step {
struct Capsule {
  bool include_tests = false;  // whether test code may appear in the capsule
  bool operator==(const Capsule&) const = default;
};
struct Impact {
  uint64_t depth = 0;  // hops from the pivots
  bool operator==(const Impact&) const = default;
};
struct Flow {
  bool operator==(const Flow&) const = default;
};
struct MemorySearch {
  bool operator==(const MemorySearch&) const = default;
};
struct SaveObservation {
  std::string content;
  bool operator==(const SaveObservation&) const = default;
};
}  // namespace step

using PipelineStep =
    std::variant<step::Capsule, step::Impact, step::Flow, step::MemorySearch, step::SaveObservation>;

// How messages name a step: "Capsule { include_tests: true }", "Impact { depth: 3 }", "Flow",
// "MemorySearch", "SaveObservation { content: \"...\" }".
std::string debug_text(const PipelineStep& step);

// The plan for an intent: a capsule, an impact step for every intent but explore (depth 3 to modify, 2 to
// debug, 5 to refactor), a memory search, and saving the request's observation when it carries one. A
// preset that names an intent overrides `intent`. Tests join the capsule when the request says so, else when
// it is eager or debugging, else when the task mentions tests.
std::vector<PipelineStep> steps_for_intent(std::string_view preset, TaskIntent intent,
                                           const PipelineRequest& request);

// The agent's own steps, in its order. Parameters of the wrong type fall back to the defaults (tests as the
// request says, else none; impact depth 3); a save without content is left out, silently, and an unknown
// tool name is warned about and skipped.
std::vector<PipelineStep> steps_from_explicit(const std::vector<ExplicitStep>& steps,
                                              std::optional<bool> include_tests);

}  // namespace zarn::mcp::pipeline
