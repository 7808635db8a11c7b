#include "socket_server/dispatch.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "indexer/manifest.hpp"
#include "socket_server/coerce.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server {

Json dispatch_tool(const ConnectionState& state, const protocol::SocketMessage& message) {
  const tools::ToolEntry* tool = nullptr;
  for (const tools::ToolEntry& entry : tools::tool_table()) {
    if (entry.name == message.tool) tool = &entry;
  }
  if (tool != nullptr && tool->needs_index) {
    if (std::optional<std::string> not_ready = check_index_ready(state)) throw Error(std::move(*not_ready));
  }
  if (tool == nullptr) {
    throw Error::format(
        "Unknown tool: {} (daemon zarn-core {} serving {}). If this tool is newer than the daemon, restart "
        "it "
        "with `zarn daemon-cmd restart` in that workspace.",
        message.tool, indexer::incremental::kZarnVersion, state.primary().root.string());
  }
  Json params = message.params;
  coerce_tool_args(message.tool, params);
  return tool->handler(state, params, message.session_id);
}

}  // namespace zarn::socket_server
