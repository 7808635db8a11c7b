#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_index_status(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("index_status is not available in this build");
}

}  // namespace zarn::socket_server::tools
