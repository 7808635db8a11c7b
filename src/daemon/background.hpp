#pragma once
// The daemon's periodic passes, in the order it starts them: the health check, the reconcile with the disk
// and the memory upkeep, then, once every served repository is watched, the poll of the rule files. Each
// reads the primary repository's database as the served list holds it at that tick, so a database swapped
// in by a recovery reaches the next pass. Started and dropped by the daemon's main thread.

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "daemon/periodic.hpp"
#include "daemon/rule_poller.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

// Starts the periodic passes over `state`'s served repositories, the first being the workspace at `root`,
// but the rule poller. After a killed daemon (`after_a_kill`) the reconcile with the disk runs at once
// rather than after its first delay, since the changes that daemon's watcher had not yet indexed reach no
// one else. `stop` ends the wait of a recovery or a reconcile for the index lock. `state` outlives the tasks.
std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(socket_server::ServerState& state,
                                                                  const std::filesystem::path& root,
                                                                  bool after_a_kill, std::stop_token stop);

// Starts the poll of the workspace root's rule files and its workspace file, its first tick at once. An
// edit of the workspace file runs `hot_add` (none: the file is not followed), which, with what it uses,
// outlives the task. `stop` ends a rule change's wait for the index lock.
std::unique_ptr<PeriodicTask> start_rule_poller(const socket_server::ServerState& state,
                                                const std::filesystem::path& root, HotAdd hot_add,
                                                std::stop_token stop);

}  // namespace zarn::daemon
