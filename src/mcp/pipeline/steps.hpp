#pragma once
// The graph and memory steps of a pipeline run, after the capsule has chosen the pivots: who depends on the
// pivots (impact), how the first two connect (flow), what the agent memory holds for the task, and saving
// the agent's observation. Each reads one repository's index through its engine; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/records.hpp"
#include "graph/query_engine/engine.hpp"
#include "graph/query_engine/flow_paths.hpp"
#include "memory/search.hpp"

namespace zarn::mcp::pipeline {

// Pivots whose blast radius the impact step walks, and those the flow step connects.
inline constexpr size_t kImpactPivots = 3;
inline constexpr uint32_t kFlowPaths = 3;

// A pivot of code (not a document entry) with the engine of its repository.
struct CodePivot {
  std::string repo;
  std::shared_ptr<const graph::query_engine::QueryEngine> engine;
  db::Node node;
};

// One place that depends on a pivot: a dependent symbol at the line of its call or import, or a call site
// the edges name without a symbol (`fqn` empty).
struct ImpactSite {
  std::string fqn;
  std::string file_path;
  uint32_t line = 0;
  uint32_t depth = 1;
  std::string edge_type;
};

struct PivotImpact {
  std::string fqn;
  std::string name;
  std::string repo;
  std::vector<ImpactSite> sites;  // in walk order, direct call sites of other files last
  size_t files = 0;               // distinct files among the sites
};

// The dependents of each pivot up to `depth` steps away. Throws the first failing read's `Error`.
std::vector<PivotImpact> find_impact(const std::vector<CodePivot>& pivots, uint32_t depth);

// A path between the two pivots, tried from the first to the second and, failing that, back.
struct FlowFindings {
  std::string from_fqn;
  std::string to_fqn;
  std::vector<graph::query_engine::LogicPath> paths;
};

// None with fewer than two pivots of one repository. Throws the search's `Error`.
std::optional<FlowFindings> find_flow(const std::vector<CodePivot>& pivots);

// The memory hits for the task, within `max_tokens` (a hit costs its content's bytes / 4 + 5). When the task
// finds nothing, each pivot's name is searched on its own and the hits are merged by score. Throws the
// database error.
std::vector<memory::MemoryHit> find_memories(const db::GraphDb& db, std::string_view task,
                                             const std::vector<CodePivot>& pivots, uint64_t max_tokens,
                                             int64_t now);

// Stores the agent's text as a 'user_insight' of the session, its secrets masked, linked to the pivots'
// files; returns its id. Throws "no session to save the observation in" without a session, and the
// database error (a session without a row among them).
int64_t save_observation(const db::GraphDb& db, const std::optional<std::string>& session_id,
                         std::string_view content, const std::vector<std::string>& file_paths, int64_t now);

}  // namespace zarn::mcp::pipeline
