#pragma once
// What the file tools share: reading a text parameter, finding a served repository by alias, and a file's
// symbols as the agent sees them. Pure over the connection's snapshot; any thread.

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

// The first served repository of exactly that alias; null when none.
const ServedRepo* served_repo(const ConnectionState& state, std::string_view alias);

// The served aliases joined by ", ", for the texts that name them.
std::string served_aliases(const ConnectionState& state);

// [{"end_line", "fqn", "is_exported", "name", "start_line", "type"}] of the nodes that are not test code.
Json symbols_to_json(const std::vector<db::Node>& nodes);

}  // namespace zarn::socket_server
