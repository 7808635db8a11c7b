#pragma once
// Merging what zarn owns into a JSON file that belongs to someone else: an agent's MCP configuration keeps
// every key the user put there, and zarn's own values win. Pure; any thread.

#include "base/json_fwd.hpp"

namespace zarn::main {

// `overlay` merged into `base`: when both are objects, each key of the overlay is merged recursively and keys
// only the base has stay; in every other case (arrays included) the overlay replaces the base.
Json json_deep_merge(Json base, const Json& overlay);

}  // namespace zarn::main
