#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_run_pipeline(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("run_pipeline is not available in this build");
}

}  // namespace zarn::socket_server::tools
