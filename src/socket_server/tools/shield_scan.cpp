// The secret and personal-data scan of the primary repository, as an agent would be handed its code.

#include "verify/shield_scan.hpp"

#include "base/json.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_shield_scan(const ConnectionState& state, const Json&, const std::optional<std::string>&) {
  const OrderedJson report = verify::to_json(verify::scan_workspace(state.primary().root));
  return Json::parse(report.dump());
}

}  // namespace zarn::socket_server::tools
