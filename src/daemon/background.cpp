#include "daemon/background.hpp"

#include "base/log.hpp"
#include "db/graph_db/graph_db.hpp"
#include "memory/correlator.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;

constexpr Schedule kCorrelationSchedule{.first_delay = 15s, .period = 10s};

// The primary's database at this moment; none when nothing is served.
std::shared_ptr<const db::GraphDb> primary_db(const socket_server::SharedRepos& repos) {
  std::vector<socket_server::ServedRepo> served = repos->read();
  return served.empty() ? nullptr : served.front().db;
}

// A pass over the primary's database.
Pass over_primary(socket_server::SharedRepos repos, void (*body)(const db::GraphDb&, time::SystemTime)) {
  return [repos = std::move(repos), body](time::SystemTime now) {
    if (std::shared_ptr<const db::GraphDb> db = primary_db(repos)) body(*db, now);
  };
}

void correlate(const db::GraphDb& db, time::SystemTime now) {
  memory::correlate_file_changes(db, time::unix_seconds(now));
}

}  // namespace

std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(const socket_server::SharedRepos& repos) {
  std::vector<std::unique_ptr<PeriodicTask>> tasks;
  tasks.push_back(
      std::make_unique<PeriodicTask>("zarn-correlate", kCorrelationSchedule, over_primary(repos, correlate)));
  return tasks;
}

}  // namespace zarn::daemon
