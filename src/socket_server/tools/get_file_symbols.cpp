#include <fmt/format.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/graph_db/nodes.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_get_file_symbols(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>&) {
  const std::optional<std::string> path = text_param(params, "path");
  if (!path) throw Error("path required");
  std::optional<ServedRepo> repo = state.primary();
  if (const std::optional<std::string> alias = text_param(params, "repo")) {
    repo = find_repo(state, *alias);
    if (!repo) {
      throw Error::format("get_file_symbols: repo alias '{}' is not served by this daemon (serving: [{}]).",
                          *alias, served_aliases(state));
    }
  }
  return symbols_to_json(db::get_nodes_by_file(*repo->db, *path));
}

}  // namespace zarn::socket_server::tools
