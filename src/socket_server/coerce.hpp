#pragma once
// Agents send tool arguments with loose types: "true" for a flag, "8000" for a budget, one path where a list
// is expected. Coercion rewrites those of the tools that declare such keys into the types the tools read;
// whole numbers become JSON integers. Pure functions; any thread.

#include <string>
#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::socket_server {

// Rewrites `params` in place; parameters that are no object, and tools without typed keys, pass unchanged.
void coerce_tool_args(std::string_view tool, Json& params);

// The member path behind the first "::" in the index's form: src/a.ts::Cls.m becomes src/a.ts::Cls::m.
std::string normalize_fqn(std::string_view fqn);

}  // namespace zarn::socket_server
