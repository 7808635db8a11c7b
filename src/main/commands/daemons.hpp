#pragma once
// `zarn daemons [--json]`: every workspace daemon registered on this machine, from the per-user
// `daemons.json`, each asked over its own socket whether it lives and what it serves, all at once. Only
// reads: stale members are for the daemons themselves to clean. Main thread of the command line; the probes
// run on threads of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Always 0 once the list is printed; throws `Error` "cannot resolve the home directory" without one.
int daemons(const Daemons& command);

// One row a registry member whose value is a text: `workspace`, `socket`, `alive`, `stats_available`, and
// the daemon's `version`, `status`, `nodes` and `uptime_s` when it answered `index_status`. Live rows first,
// then by workspace.
std::vector<Json> probe_daemons(const Json& registry);

// The header, then one line a row.
std::string daemons_table(const std::vector<Json>& rows);
// {"daemons": rows, "live": n}, indented.
std::string daemons_json(const std::vector<Json>& rows);

// Major, minor and patch of the text before the first "-"; none unless it has three numbers there.
std::optional<std::array<uint64_t, 3>> parse_version_parts(std::string_view version);

}  // namespace zarn::main::commands
