#pragma once
// What a pipeline run hands back: the Markdown answer and a small summary of it (the pivots, the blast
// radius, the steps run, the tokens spent and saved). The tool sends the whole record to the agent and the
// bookkeeping reads its summary, so it stays small. A plain value: any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::mcp::pipeline {

// Symbols of the blast radius kept in the summary.
inline constexpr size_t kImpactSummaryLimit = 20;

struct ResultPivot {
  std::string fqn;
  float score = 0;
  std::string file_path;
  std::string repo;

  bool operator==(const ResultPivot&) const = default;
};

struct ImpactedSymbol {
  std::string file_path;
  std::string repo;

  bool operator==(const ImpactedSymbol&) const = default;
};

struct PipelineResult {
  std::string output;  // the Markdown answer
  std::string intent;  // "explore", "modify", "debug" or "refactor"
  int64_t tokens_used = 0;
  int64_t tokens_saved_vs_full = 0;  // tokens of the whole files shown from, less those used; never below 0
  int64_t steps_executed = 0;        // steps that succeeded
  int64_t steps_total = 0;           // steps planned
  std::vector<ResultPivot> pivots;
  std::string impact_oneliner;                           // empty without an impact step that found something
  std::map<std::string, ImpactedSymbol> impact_summary;  // fqn -> where it is; at most `kImpactSummaryLimit`
};

// {"impact_oneliner", "impact_summary": {fqn: {"file_path", "repo"}}, "intent", "output", "pivots":
// [{"file_path", "fqn", "repo", "score"}], "steps_executed", "steps_total", "tokens_saved_vs_full",
// "tokens_used"}.
Json pipeline_result_to_value(const PipelineResult& result);

}  // namespace zarn::mcp::pipeline
