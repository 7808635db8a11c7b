#pragma once
// The handlers of the server's tools, one file each, and the table the dispatcher matches names against.
// A handler reads its parameters by key from the coerced copy the dispatcher hands it (a missing key or one
// of another type takes the tool's default), may use the request's session id, and returns the tool's
// result. A failure is thrown as `Error`; its outermost message is the text the caller sees. Handlers run on
// the connection's thread, many at once across connections, and read only their `ConnectionState`.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server::tools {

using Handler = Json (*)(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>& session_id);

Json handle_pr_impact(const ConnectionState& state, const Json& params,
                      const std::optional<std::string>& session_id);
Json handle_prompt_hint(const ConnectionState& state, const Json& params,
                        const std::optional<std::string>& session_id);
Json handle_shield_scan(const ConnectionState& state, const Json& params,
                        const std::optional<std::string>& session_id);
Json handle_verify_done(const ConnectionState& state, const Json& params,
                        const std::optional<std::string>& session_id);
Json handle_get_skeleton(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>& session_id);
Json handle_index_status(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>& session_id);
Json handle_run_pipeline(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>& session_id);
Json handle_search_memory(const ConnectionState& state, const Json& params,
                          const std::optional<std::string>& session_id);
Json handle_savings_ledger(const ConnectionState& state, const Json& params,
                           const std::optional<std::string>& session_id);
Json handle_file_dependents(const ConnectionState& state, const Json& params,
                            const std::optional<std::string>& session_id);
Json handle_workspace_setup(const ConnectionState& state, const Json& params,
                            const std::optional<std::string>& session_id);
Json handle_expand_zarn_ref(const ConnectionState& state, const Json& params,
                            const std::optional<std::string>& session_id);
Json handle_get_impact_graph(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>& session_id);
Json handle_submit_lsp_edges(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>& session_id);
Json handle_save_observation(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>& session_id);
Json handle_get_file_symbols(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>& session_id);
Json handle_search_logic_flow(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>& session_id);
Json handle_index_incremental(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>& session_id);
Json handle_get_token_savings(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>& session_id);
Json handle_get_context_capsule(const ConnectionState& state, const Json& params,
                                const std::optional<std::string>& session_id);
Json handle_get_session_context(const ConnectionState& state, const Json& params,
                                const std::optional<std::string>& session_id);

struct ToolEntry {
  std::string_view name;
  bool needs_index;  // refused until the primary index is usable
  Handler handler;
};

// Every tool the server answers, matched by exact name.
std::span<const ToolEntry> tool_table();

}  // namespace zarn::socket_server::tools
