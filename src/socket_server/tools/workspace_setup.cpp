#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_workspace_setup(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("workspace_setup is not available in this build");
}

}  // namespace zarn::socket_server::tools
