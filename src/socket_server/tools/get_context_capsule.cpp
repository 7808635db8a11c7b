#include "base/error.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "socket_server/query/capsule_merge.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_get_context_capsule(const ConnectionState& state, const Json& params,
                                const std::optional<std::string>& session_id) {
  mcp::capsule::CapsuleRequest request = mcp::capsule::CapsuleRequest::deserialize(params);
  if (!request.session_id) request.session_id = session_id;
  const std::vector<ServedRepo> selected = repo_dbs_for_filter(state, request.repos);
  if (selected.size() > 1) return build_capsule_response(request, selected, state);
  return build_repo_capsule(state, selected.front(), request, time::unix_seconds(time::SystemClock::now()))
      .to_value();
}

}  // namespace zarn::socket_server::tools
