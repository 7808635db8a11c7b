#include "mcp/pipeline/planning.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "base/json.hpp"
#include "base/log.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::pipeline";

// Impact depth by intent, in the order of `TaskIntent`; explore takes no impact step.
constexpr std::array<std::optional<uint64_t>, 4> kImpactDepth = {std::nullopt, 3, 2, 5};
constexpr uint64_t kDefaultExplicitDepth = 3;

struct DebugText {
  std::string operator()(const step::Capsule& s) const {
    return fmt::format("Capsule {{ include_tests: {} }}", s.include_tests);
  }
  std::string operator()(const step::Impact& s) const {
    return fmt::format("Impact {{ depth: {} }}", s.depth);
  }
  std::string operator()(const step::Flow&) const { return "Flow"; }
  std::string operator()(const step::MemorySearch&) const { return "MemorySearch"; }
  std::string operator()(const step::SaveObservation& s) const {
    return fmt::format("SaveObservation {{ content: {:?} }}", s.content);
  }
};

// The member of an object parameter; null when the parameters are missing or not an object.
const Json* param(const ExplicitStep& step, std::string_view name) {
  if (!step.params || !step.params->is_object()) return nullptr;
  auto found = step.params->find(name);
  return found == step.params->end() ? nullptr : &*found;
}

std::optional<PipelineStep> explicit_step(const ExplicitStep& entry, bool default_tests) {
  if (entry.tool == "capsule") {
    const Json* tests = param(entry, "include_tests");
    return step::Capsule{tests && tests->is_boolean() ? tests->get<bool>() : default_tests};
  }
  if (entry.tool == "impact") {
    const Json* depth = param(entry, "depth");
    const bool usable = depth && depth->is_number_integer() && (depth->is_number_unsigned() || *depth >= 0);
    return step::Impact{usable ? depth->get<uint64_t>() : kDefaultExplicitDepth};
  }
  if (entry.tool == "flow") return step::Flow{};
  if (entry.tool == "memory_search") return step::MemorySearch{};
  if (entry.tool == "save_observation") {
    const Json* content = param(entry, "content");
    if (!content || !content->is_string() || content->get_ref<const std::string&>().empty())
      return std::nullopt;
    return step::SaveObservation{content->get<std::string>()};
  }
  log::warn(kLogTarget, "Unknown pipeline step: {}", entry.tool);
  return std::nullopt;
}

}  // namespace

std::string debug_text(const PipelineStep& step) {
  return std::visit(DebugText{}, step);
}

std::vector<PipelineStep> steps_for_intent(std::string_view preset, TaskIntent intent,
                                           const PipelineRequest& request) {
  const TaskIntent planning = intent_named(preset).value_or(intent);
  const bool include_tests = request.include_tests.value_or(request.eager || planning == TaskIntent::debug ||
                                                            mentions_tests(request.task));
  std::vector<PipelineStep> plan{step::Capsule{include_tests}};
  if (auto depth = kImpactDepth[static_cast<size_t>(planning)]) plan.emplace_back(step::Impact{*depth});
  plan.emplace_back(step::MemorySearch{});
  if (request.observation) plan.emplace_back(step::SaveObservation{*request.observation});
  return plan;
}

std::vector<PipelineStep> steps_from_explicit(const std::vector<ExplicitStep>& steps,
                                              std::optional<bool> include_tests) {
  std::vector<PipelineStep> plan;
  for (const ExplicitStep& entry : steps) {
    if (auto planned = explicit_step(entry, include_tests.value_or(false)))
      plan.push_back(std::move(*planned));
  }
  return plan;
}

}  // namespace zarn::mcp::pipeline
