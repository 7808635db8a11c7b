#pragma once
// The run_pipeline request: what an agent asks for (a task, a preset or explicit steps, a token budget) and
// how the answer is to be shaped. Built once per request from the tool's parameters, then read by the
// planners and the run. A plain value: any thread may build or read it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::mcp::pipeline {

inline constexpr uint64_t kDefaultMaxTokens = 10000;

// One step an agent names itself: "capsule", "impact", "flow", "memory_search" or "save_observation"; other
// names are warned about and skipped by the planner.
struct ExplicitStep {
  std::string tool;
  std::shared_ptr<const Json> params;  // null when the step gives none
};

struct PipelineRequest {
  std::string task;  // its searched part alone: every step reads the task, some at a cost past linear
  std::string preset = "auto";
  std::optional<std::vector<ExplicitStep>> steps;  // when present, the plan is these steps
  uint64_t max_tokens = kDefaultMaxTokens;
  std::optional<bool> include_tests;
  std::optional<bool> include_file_content;  // absent: bodies for explore and debug, skeletons otherwise
  bool eager = false;
  std::optional<std::vector<std::string>> repos;  // aliases to query; absent: every served repository
  std::optional<std::string> observation;         // saved after the run
  std::optional<std::string> prose_compression;   // a level text; absent: the light level
  std::optional<std::string> session_id;
  std::optional<std::string> output_mode;  // "v2" for the compact rendering; anything else is the default

  // `task` is required; every other member may be absent or null. A value of the wrong type fails with the
  // reader's text, which names the member.
  static PipelineRequest deserialize(const Json& value);
};

}  // namespace zarn::mcp::pipeline
