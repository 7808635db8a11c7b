#pragma once
// The dispatcher frame's helpers that tools share: whether the primary index can answer yet, which served
// repositories a `repos` filter selects, and which repository holds a file. Any thread; each reads only the
// connection's snapshot (and the shard server's repository cache, which locks itself).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The primary index is settled: its health marker exists, or the server builds its own index and none runs.
// What the readiness check and the status reports test in place of the marker alone. Never throws.
bool index_settled(const ConnectionState& state);

// None when the primary index is usable (its health marker or manifest exists, or it holds a node); else the
// text to answer with. Never throws.
std::optional<std::string> check_index_ready(const ConnectionState& state);

// The repository of that alias: a served one, else one the shard server's repository cache knows, opened
// on first use. None when neither knows the alias; throws the cache's error when its database cannot open.
std::optional<ServedRepo> find_repo(const ConnectionState& state, std::string_view alias);

// Every alias the state answers for: the served ones in served order, then those only the repository cache
// knows, sorted. Never throws.
std::vector<std::string> answerable_aliases(const ConnectionState& state);

// Calls `visit` with each answerable repository in that order, opening the cache's one at a time, until it
// returns true; a repository whose database cannot open is skipped. True when `visit` stopped the walk.
bool visit_repos(const ConnectionState& state, const std::function<bool(const ServedRepo&)>& visit);

// The answerable aliases joined by ", ", for the texts that name them.
std::string served_aliases(const ConnectionState& state);

// The repositories whose alias the filter names (all without one), in answerable order and never empty.
// Throws `Error` "No matching repos for filter ..." when none is selected, or the cache's error when opening
// fails.
std::vector<ServedRepo> repo_dbs_for_filter(const ConnectionState& state,
                                            const std::optional<std::vector<std::string>>& filter);

// The alias of the first repository whose root holds `path` (relative); the primary's when none does or no
// path is given. Never throws.
std::string repo_alias_for_file(const ConnectionState& state, const std::optional<std::string>& path);

}  // namespace zarn::socket_server
