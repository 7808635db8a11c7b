#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_search_memory(const ConnectionState&, const Json&, const std::optional<std::string>&) {
  throw Error("search_memory is not available in this build");
}

}  // namespace zarn::socket_server::tools
