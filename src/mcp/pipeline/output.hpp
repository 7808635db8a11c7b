#pragma once
// The Markdown answer of a pipeline run, rendered from what its steps found: a header with the intent, the
// index notes, the pivots, then supporting symbols, ambiguities, impact, flow, memory, rules and the files
// the index does not hold. Rendering is pure and repeatable, so that the shrink stages re-render with parts
// left out until the answer fits its budget. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/tokens.hpp"
#include "graph/query_engine/scored_node.hpp"
#include "mcp/capsule/records.hpp"
#include "mcp/pipeline/steps.hpp"
#include "memory/rules.hpp"
#include "memory/search.hpp"

namespace zarn::mcp::pipeline {

// What the answer shows of one pivot: its source, its skeleton, or (compact mode) a lossy outline, and the
// reference that gives its source back when the answer does not show it.
struct PivotView {
  capsule::CapsulePivot pivot;
  std::string shown;                // the text in the fence
  std::string fence_language;       // empty for none
  bool source = false;              // `shown` is the pivot's code as indexed
  bool outline = false;             // `shown` is the compact rendering
  bool not_shipped = false;         // its file stays out of the published package
  std::optional<std::string> vref;  // the marker, "[V-REF:hash]"
};

struct FailedStep {
  std::string step;  // "impact", "flow", "memory_search", "save_observation"
  std::string error;
};

struct Findings {
  std::string intent;
  bool compact = false;        // the "v2" output mode
  bool full_content = false;   // pivots show their content (by default: explore and debug)
  bool several_repos = false;  // pivots name their repository
  std::string notes;           // the index's coverage notes, ready to print
  std::string preprocessed;    // the model's "ctx:" (and "hint:") lines for the task; empty without
  std::vector<PivotView> pivots;
  std::string legend;                        // of the outlines' words; empty without outlines
  std::string delivery_source;               // the rule file that leaves pivots out of the package
  std::vector<std::string> unmatched_words;  // without pivots: task words the index does not know
  std::vector<capsule::CapsuleSupporting> supporting;
  std::vector<graph::query_engine::Ambiguity> ambiguities;
  std::vector<PivotImpact> impact;
  uint64_t impact_tokens = 0;  // the impact section's share of the budget
  std::optional<FlowFindings> flow;
  std::vector<memory::MemoryHit> memories;
  std::vector<memory::ProjectRule> rules;
  std::vector<std::string> not_indexed;  // files of the task that the index cannot parse
  std::vector<FailedStep> failed;
};

// The parts that the shrink stages leave out, in the order they are tried.
struct Shrink {
  bool compact_memory = false;
  // How many supporting items lead the section, the rest left out; none: all of them. The items come
  // ranked, so they go from the end, one at a time.
  std::optional<size_t> supporting_kept;
  bool drop_flow = false;
  bool minimize_pivots = false;
  bool drop_impact_details = false;
};

std::string render_answer(const Findings& findings, const Shrink& shrink);

// The answer within `max_tokens`: the prose level first, then the shrink stages until it fits, and last a
// cut at a line; a shrunk answer ends with the "## ⚠ TRUNCATED" notice naming what went and how to get it.
// Supporting items go one at a time, and come back as far as they fit once a later stage has made room. A
// budget under 200 tokens is met when the stages can meet it.
std::string fit_answer(const Findings& findings, uint64_t max_tokens,
                       const std::optional<std::string>& prose_compression,
                       const std::vector<std::string>& keep_verbatim);

using text::estimate_tokens;

}  // namespace zarn::mcp::pipeline
