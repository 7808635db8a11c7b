#pragma once
// The daemon's periodic passes, in the order it starts them: the health check, the reconcile with the disk,
// the poll of the rule files, and the memory upkeep. Each reads the primary repository's database as the
// served list holds it at that tick, so a database swapped in by a recovery reaches the next pass. Started
// and dropped by the daemon's main thread.

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "daemon/periodic.hpp"
#include "daemon/rule_poller.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

// Starts every periodic pass over `state`'s served repositories, the first being the workspace at `root`.
// An edit of the workspace file runs `hot_add` (none: the file is not followed). After a killed daemon
// (`after_a_kill`) the reconcile with the disk runs at once rather than after its first delay, since the
// changes that daemon's watcher had not yet indexed reach no one else. `stop` ends a recovery that waits for
// the index lock. `state`, and what `hot_add` uses, outlive the tasks.
std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(socket_server::ServerState& state,
                                                                  const std::filesystem::path& root,
                                                                  HotAdd hot_add, bool after_a_kill,
                                                                  std::stop_token stop);

}  // namespace zarn::daemon
