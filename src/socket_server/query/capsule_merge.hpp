#pragma once
// A capsule over several repositories: one capsule is built per repository, one after the other, and their
// pivots, supporting items and ambiguities are merged into one answer within the request's budget, with the
// project rules of the merged pivots' folders. Also the expansion report of the debug hint: the capsule of a
// query as given and widened with related symbol names, side by side. Blocks on index reads; any thread.

#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "mcp/capsule/records.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The capsule of one selected repository, over the connection's path preferences, `now` in Unix seconds.
// Throws the builder's `Error`.
mcp::capsule::ContextCapsule build_repo_capsule(const ConnectionState& state, const ServedRepo& repo,
                                                const mcp::capsule::CapsuleRequest& request, int64_t now);

// {"ambiguities", "graph_stats", "pivots", "rules", "supporting", "token_budget"}. A repository whose
// capsule fails is logged and left out; never throws.
Json build_capsule_response(const mcp::capsule::CapsuleRequest& request,
                            const std::vector<ServedRepo>& selected, const ConnectionState& state);

// {"cluster_files", "expanded_pivots", "llm_terms", "prf_terms", "raw_pivots", "stems", "stems_raw"}, or
// {"error"} when no repository can be selected. Never throws.
Json capsule_with_query_expansion(const ConnectionState& state, std::string_view query);

// The first six pivots of a capsule's JSON as {"file", "score", "why"}; null for no capsule.
Json pivot_files_of_result(const Json* capsule);

}  // namespace zarn::socket_server
