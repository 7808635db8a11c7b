#include "socket_server/query/served_files.hpp"

#include <algorithm>
#include <limits>

#include "base/json.hpp"

namespace zarn::socket_server {

std::optional<std::string> text_param(const Json& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto found = params.find(key);
  if (found == params.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

uint32_t count_param(const Json& params, std::string_view key, uint32_t fallback) {
  if (!params.is_object()) return fallback;
  const auto found = params.find(key);
  if (found == params.end() || !found->is_number_unsigned()) return fallback;
  return static_cast<uint32_t>(
      std::min<uint64_t>(found->get<uint64_t>(), std::numeric_limits<uint32_t>::max()));
}

bool flag_param(const Json& params, std::string_view key) {
  if (!params.is_object()) return false;
  const auto found = params.find(key);
  return found != params.end() && found->is_boolean() && found->get<bool>();
}

Json symbols_to_json(const std::vector<db::Node>& nodes) {
  Json out = Json::array();
  for (const db::Node& node : nodes) {
    if (node.is_test) continue;
    out.push_back(Json{{"name", node.name},
                       {"fqn", node.fqn},
                       {"type", node.type},
                       {"start_line", node.start_line},
                       {"end_line", node.end_line},
                       {"is_exported", node.is_exported}});
  }
  return out;
}

}  // namespace zarn::socket_server
