#pragma once
// The records a ranked search hands back: a scored hit, and the report of a name that the question used
// but that the index defines more than once. Plain values: any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/records.hpp"

namespace zarn::graph::query_engine {

// One search hit.
struct ScoredNode {
  db::Node node;
  std::string reason;        // why it was chosen; several reasons joined with ", "
  int64_t dependents = 0;    // edges whose target is the node
  int64_t dependencies = 0;  // edges whose source is the node
  float score = 0.0f;        // higher is better

  bool operator==(const ScoredNode&) const = default;
};

// A name of the question with two or more definitions in the index.
struct Ambiguity {
  std::string name;                  // as the question wrote it, cleaned
  uint32_t total = 0;                // distinct definitions found
  uint32_t shown = 0;                // distinct definitions among the hits kept for the name
  std::vector<std::string> samples;  // at most 6 labels of definitions, kept ones first

  bool operator==(const Ambiguity&) const = default;
};

// Every field of the node, absent texts as null.
Json to_json(const db::Node& node);
// Reads what `to_json` writes; a missing or mistyped member is an `Error` naming it.
db::Node node_from_json(const Json& object);

// {"dependencies", "dependents", "node": {every field of the node, absent texts as null}, "reason",
// "score"}. The score is written in its shortest decimal form as a 32-bit number.
Json to_json(const ScoredNode& hit);

}  // namespace zarn::graph::query_engine
