#pragma once
// The dispatcher frame's helpers that tools share: whether the primary index can answer yet, which served
// repositories a `repos` filter selects, and which repository holds a file. Any thread; each reads only the
// connection's snapshot (and the shard server's repository cache, which locks itself).

#include <optional>
#include <string>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The primary index is settled: its health marker exists, or the server builds its own index and none runs.
// What the readiness check and the status reports test in place of the marker alone. Never throws.
bool index_settled(const ConnectionState& state);

// None when the primary index is usable (its health marker or manifest exists, or it holds a node); else the
// text to answer with. Never throws.
std::optional<std::string> check_index_ready(const ConnectionState& state);

// The repositories whose alias the filter names (all without one), in served order and never empty. Throws
// `Error` "No matching repos for filter ..." when none is selected, or the cache's error when opening fails.
std::vector<ServedRepo> repo_dbs_for_filter(const ConnectionState& state,
                                            const std::optional<std::vector<std::string>>& filter);

// The alias of the first repository whose root holds `path` (relative); the primary's when none does or no
// path is given. Never throws.
std::string repo_alias_for_file(const ConnectionState& state, const std::optional<std::string>& path);

}  // namespace zarn::socket_server
