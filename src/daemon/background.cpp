#include "daemon/background.hpp"

#include "daemon/memory_tasks.hpp"
#include "db/graph_db/graph_db.hpp"

namespace zarn::daemon {
namespace {

// The primary's database at this moment; none when nothing is served.
std::shared_ptr<const db::GraphDb> primary_db(const socket_server::SharedRepos& repos) {
  std::vector<socket_server::ServedRepo> served = repos->read();
  return served.empty() ? nullptr : served.front().db;
}

}  // namespace

std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(const socket_server::SharedRepos& repos) {
  std::vector<std::unique_ptr<PeriodicTask>> tasks;
  for (const MemoryTask& task : kMemoryTasks) {
    tasks.push_back(std::make_unique<PeriodicTask>(
        std::string(task.name), Schedule{.first_delay = task.first_delay, .period = task.period},
        [repos, pass = task.pass](time::SystemTime now) {
          if (std::shared_ptr<const db::GraphDb> db = primary_db(repos)) pass(*db, time::unix_seconds(now));
        }));
  }
  return tasks;
}

}  // namespace zarn::daemon
