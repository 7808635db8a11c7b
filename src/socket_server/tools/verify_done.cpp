#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_verify_done(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("verify_done is not available in this build");
}

}  // namespace zarn::socket_server::tools
