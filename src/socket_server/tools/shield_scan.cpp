#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_shield_scan(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("shield_scan is not available in this build");
}

}  // namespace zarn::socket_server::tools
