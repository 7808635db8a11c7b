#pragma once
// The records of a context capsule: the request an agent, the pipeline or the prompt seed sends, the
// repository it is built over, and the capsule itself with its JSON form. A capsule is what an agent reads
// first about a question: the code that answers it (pivots), what lies around that code (supporting items),
// what memory and the project's rules say, and what it cost. Plain values: any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/records.hpp"
#include "graph/query_engine/engine.hpp"
#include "graph/query_engine/scored_node.hpp"
#include "memory/rules.hpp"
#include "memory/search.hpp"

namespace zarn::mcp::capsule {

inline constexpr uint64_t kDefaultMaxTokens = 8000;
inline constexpr uint32_t kDefaultPivotDepth = 2;
inline constexpr std::string_view kDefaultSkeletonDetail = "standard";

struct CapsuleRequest {
  std::string query;
  std::optional<std::vector<std::string>> repos;  // aliases to build over; none: every repository
  std::optional<uint64_t> max_tokens;             // none: `kDefaultMaxTokens`
  std::optional<uint32_t> pivot_depth;            // none: `kDefaultPivotDepth`
  bool include_tests = false;
  std::string skeleton_detail = std::string(kDefaultSkeletonDetail);  // "minimal", "standard", "detailed"
  std::optional<std::string> session_id;
  std::optional<std::string> prose_compression;  // a prose level; none leaves memories and docs as stored
  std::vector<std::string> expansion_terms;      // widen the search's full-text pool

  // From the parameters of a request: "query" is required, every other member optional (null counts as
  // absent). A missing or mistyped member is an `Error` with the JSON reader's text.
  static CapsuleRequest deserialize(const Json& value);

  bool operator==(const CapsuleRequest&) const = default;
};

// The repository that one capsule is built over.
struct CapsuleContext {
  std::string alias;
  // The repository's index with the path preferences of its configuration; never null.
  std::shared_ptr<const graph::query_engine::QueryEngine> settings;
  // The working tree, for the sizes of the files the capsule stands in for; none counts every file as 0.
  std::optional<std::filesystem::path> root;
};

// A symbol that answers the question, with the code to show.
struct CapsulePivot {
  std::string repo;
  std::string file_path;
  uint32_t start_line = 0;  // of the lines `content` shows
  uint32_t end_line = 0;
  std::string content;
  std::string why;              // the search's reason, unchanged
  float relevance_score = 0.0;  // the search's score, unchanged
  bool skeleton = false;        // `content` is the skeleton, the body did not fit
  db::Node node;                // as indexed, body included; not written to JSON

  bool operator==(const CapsulePivot&) const = default;
};

// A symbol around the pivots, shown as its skeleton.
struct CapsuleSupporting {
  std::string repo;
  std::string file_path;
  std::string skeleton;
  std::string relationship;  // "SEARCH_HIT", "CALLS (depth 1)", "CO_CHANGE (0.62)", ...
  bool cross_repo = false;
  uint64_t token_count = 0;
  std::string fqn;  // not written to JSON

  bool operator==(const CapsuleSupporting&) const = default;
};

struct TokenBudget {
  uint64_t total = 0;
  uint64_t used = 0;
  uint64_t saved = 0;  // tokens of the whole files the items come from, less `used`
  float saving_pct = 0.0;

  bool operator==(const TokenBudget&) const = default;
};

struct GraphStats {
  uint64_t nodes_analyzed = 0;
  uint64_t edges_traversed = 0;
  std::vector<std::string> repos_queried;
  uint64_t query_time_ms = 0;

  bool operator==(const GraphStats&) const = default;
};

struct ContextCapsule {
  std::vector<CapsulePivot> pivots;
  std::vector<CapsuleSupporting> supporting;
  std::vector<memory::MemoryHit> memories;
  std::vector<memory::ProjectRule> rules;
  TokenBudget token_budget;
  GraphStats graph_stats;
  std::optional<std::string> feedback_hint;
  std::vector<graph::query_engine::Ambiguity> ambiguities;
  std::string intent;

  // {"ambiguities", "feedback_hint" (null when none), "graph_stats", "intent", "memories", "pivots",
  // "rules", "supporting", "token_budget"}; a score that is not finite is written as null.
  Json to_value() const;

  bool operator==(const ContextCapsule&) const = default;
};

// The JSON forms of the parts, as `ContextCapsule::to_value` writes them.
Json to_value(const CapsulePivot& pivot);
Json to_value(const CapsuleSupporting& item);
Json to_value(const memory::ProjectRule& rule);
Json to_value(const graph::query_engine::Ambiguity& ambiguity);

}  // namespace zarn::mcp::capsule
