#pragma once
// What the file tools share: reading a parameter and a file's symbols as the agent sees them. Pure; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/records.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The member when `params` is an object holding a text under `key`.
std::optional<std::string> text_param(const Json& params, std::string_view key);

// A non-negative whole number under `key`, at most the largest `uint32_t`; else `fallback`.
uint32_t count_param(const Json& params, std::string_view key, uint32_t fallback);

// Only a JSON `true` under `key` is true.
bool flag_param(const Json& params, std::string_view key);

// [{"end_line", "fqn", "is_exported", "name", "start_line", "type"}] of the nodes that are not test code.
Json symbols_to_json(const std::vector<db::Node>& nodes);

}  // namespace zarn::socket_server
