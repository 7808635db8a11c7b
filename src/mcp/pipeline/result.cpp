#include "mcp/pipeline/result.hpp"

#include <fmt/core.h>

#include <string>

#include "base/json.hpp"

namespace zarn::mcp::pipeline {
namespace {

// The float's shortest decimal form read back as a double, so that 0.1f is written as 0.1.
double shortest(float value) {
  return std::stod(fmt::format("{}", value));
}

}  // namespace

Json pipeline_result_to_value(const PipelineResult& result) {
  Json pivots = Json::array();
  for (const ResultPivot& pivot : result.pivots)
    pivots.push_back({{"fqn", pivot.fqn},
                      {"score", shortest(pivot.score)},
                      {"file_path", pivot.file_path},
                      {"repo", pivot.repo}});
  Json summary = Json::object();
  for (const auto& [fqn, symbol] : result.impact_summary)
    summary[fqn] = {{"file_path", symbol.file_path}, {"repo", symbol.repo}};
  return {{"output", result.output},
          {"intent", result.intent},
          {"tokens_used", result.tokens_used},
          {"tokens_saved_vs_full", result.tokens_saved_vs_full},
          {"steps_executed", result.steps_executed},
          {"steps_total", result.steps_total},
          {"pivots", std::move(pivots)},
          {"impact_oneliner", result.impact_oneliner},
          {"impact_summary", std::move(summary)}};
}

}  // namespace zarn::mcp::pipeline
