#pragma once
// The steps of one capsule build, shared by the files that make its parts: the running allowance of
// tokens, the state one build carries from step to step, and the step functions. Used only by the builder,
// on the thread that builds.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/tokens.hpp"
#include "graph/query_engine/scored_node.hpp"
#include "mcp/capsule/records.hpp"
#include "parser/skeleton.hpp"
#include "prose_compress/rules.hpp"

namespace zarn::mcp::capsule::detail {

constexpr uint64_t tokens_of(std::string_view text) {
  return text::estimate_tokens(text);
}

// Tokens still free in one share of the budget.
struct Allowance {
  uint64_t left = 0;

  bool take(uint64_t tokens) {
    if (tokens > left) return false;
    left -= tokens;
    return true;
  }
};

// What one build carries between its steps.
struct Build {
  const CapsuleContext& context;
  const CapsuleRequest& request;
  parser::skeleton::DetailLevel detail;
  prose_compress::ProseLevel prose;
  std::set<std::string> shown;    // node ids of the pivots and items so far, and "file:" keys
  std::set<std::string> leading;  // node ids of the first hits of the files the file pool ranks first
  uint64_t nodes_analyzed = 0;
  uint64_t edges_traversed = 0;

  const graph::query_engine::QueryEngine& engine() const { return *context.settings; }
  // Documentation shortened at the request's prose level; code never passes here.
  std::string prose_text(std::string_view text) const;
};

// The outline of a file: "@<file>", then the declaration line and start line of its first symbols.
std::string file_outline(const std::string& file, const std::vector<db::Node>& nodes);

// Whether a hit's node is documentation rather than code.
bool is_documentation(const db::Node& node);
// Whether a node is test code that the request leaves out.
bool excluded_test(const Build& build, const db::Node& node);

// Whether the task asks for documents (a readme, docs, a changelog, examples) rather than code.
bool about_documents(std::string_view query);
// Documentation, or a file under an examples or docs folder: prose and samples beside the product's code.
bool is_aside(const db::Node& node);
// A hit that stands for a file of the file pool which the search did not find.
bool is_stand_in(const graph::query_engine::ScoredNode& hit);
// The ranked hits with the file pool folded in: files by their fused rank in both, stand-ins for files
// only the pool found, and, unless the task is about documents, asides after code. Without the pool (its
// read failed) the hits keep their order but for the asides.
std::vector<graph::query_engine::ScoredNode> fold_file_pool(
    Build& build, std::vector<graph::query_engine::ScoredNode> hits);

// The pivots of the ranked hits, shown within `allowance`; the hits that missed the floor go to `missed`.
std::vector<CapsulePivot> make_pivots(Build& build, const std::vector<graph::query_engine::ScoredNode>& hits,
                                      Allowance& allowance,
                                      std::vector<graph::query_engine::ScoredNode>& missed);

// Supporting items within `allowance`: the missed hits, the pivots' neighbours, then co-changing files.
std::vector<CapsuleSupporting> make_supporting(Build& build, const std::vector<CapsulePivot>& pivots,
                                               const std::vector<graph::query_engine::ScoredNode>& missed,
                                               Allowance& allowance);

// The memories that bear on the question and the pivots, within `allowance`; none when the reads fail.
std::vector<memory::MemoryHit> recall_memories(const Build& build, const std::vector<CapsulePivot>& pivots,
                                               Allowance& allowance, int64_t now);
// A rule costs its text at a quarter token a byte, and a little for its frame.
uint64_t rule_tokens(const memory::ProjectRule& rule);
// The project rules of the pivots' folders, within `allowance`; none when the read fails.
std::vector<memory::ProjectRule> applicable_rules(const Build& build, const std::vector<CapsulePivot>& pivots,
                                                  Allowance& allowance);

}  // namespace zarn::mcp::capsule::detail
