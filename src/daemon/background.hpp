#pragma once
// The daemon's periodic passes, in the order it starts them, each over the primary repository's database
// as the served list holds it at that tick, so a database swapped in by a recovery reaches the next pass.
// Started and dropped by the daemon's main thread.

#include <memory>
#include <vector>

#include "daemon/periodic.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

// Starts the memory upkeep passes, each on its own schedule.
std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(const socket_server::SharedRepos& repos);

}  // namespace zarn::daemon
