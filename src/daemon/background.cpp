#include "daemon/background.hpp"

#include "daemon/health_check.hpp"
#include "daemon/memory_release.hpp"
#include "daemon/memory_tasks.hpp"
#include "daemon/model.hpp"
#include "daemon/reconcile_pass.hpp"
#include "daemon/rule_poller.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/system.hpp"

namespace zarn::daemon {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReconcileIntervalVariable = "ZARN_RECONCILE_INTERVAL_SECS";

// The primary's database at this moment; none when nothing is served.
std::shared_ptr<const db::GraphDb> primary_db(const socket_server::SharedRepos& repos) {
  std::vector<socket_server::ServedRepo> served = repos->read();
  return served.empty() ? nullptr : served.front().db;
}

// A pass that keeps state between ticks, owned by its task.
template <typename Owner, typename Run>
Pass owned_pass(std::shared_ptr<Owner> owner, Run run) {
  return [owner = std::move(owner), run](time::SystemTime) { run(*owner); };
}

}  // namespace

std::vector<std::unique_ptr<PeriodicTask>> start_background_tasks(socket_server::ServerState& state,
                                                                  const fs::path& root, bool after_a_kill,
                                                                  std::stop_token stop) {
  const fs::path zarn_dir = root / ".zarn";
  const fs::path marker = zarn_dir / "healthy";
  std::vector<std::unique_ptr<PeriodicTask>> tasks;

  // After a recovery swapped the primary's database, the V-REF store and the model worker follow it.
  auto after_swap = [&state] {
    if (state.output_mode == "v2") socket_server::set_primary_from_first_repo(state);
    wire_model(state);
  };
  auto health = std::make_shared<HealthCheck>(
      HealthTargets{root, zarn_dir / "index.db", marker, state.repos, after_swap, stop});
  tasks.push_back(std::make_unique<PeriodicTask>(
      "health-check", Schedule{.first_delay = kHealthCheckFirstDelay, .period = kHealthCheckPeriod},
      owned_pass(health, [](HealthCheck& check) { check.check(time::SteadyClock::now()); })));

  const uint64_t reconcile_secs =
      reconcile_period_secs(platform::get_env(std::string(kReconcileIntervalVariable)));
  if (reconcile_secs > 0) {
    auto reconcile = std::make_shared<ReconcilePass>(marker, state.repos, reconcile_secs, stop);
    tasks.push_back(std::make_unique<PeriodicTask>(
        "reconcile",
        Schedule{.first_delay = after_a_kill ? std::chrono::seconds(0) : kReconcileFirstDelay,
                 .period = std::chrono::seconds(reconcile_secs)},
        owned_pass(reconcile, [](ReconcilePass& pass) { pass.run(); })));
  }

  for (const MemoryTask& task : kMemoryTasks) {
    tasks.push_back(std::make_unique<PeriodicTask>(
        std::string(task.name), Schedule{.first_delay = task.first_delay, .period = task.period},
        [repos = state.repos, pass = task.pass](time::SystemTime now) {
          if (std::shared_ptr<const db::GraphDb> db = primary_db(repos)) pass(*db, time::unix_seconds(now));
        }));
  }

  tasks.push_back(std::make_unique<PeriodicTask>(
      "memory-release", Schedule{.first_delay = kMemoryReleaseFirstDelay, .period = kMemoryReleasePeriod},
      [repos = state.repos, attached = state.attached](time::SystemTime) {
        release_idle_memory(repos->read(), attached->read().registry);
      }));
  return tasks;
}

std::unique_ptr<PeriodicTask> start_rule_poller(const socket_server::ServerState& state, const fs::path& root,
                                                HotAdd hot_add, std::stop_token stop) {
  auto poller = std::make_shared<RulePoller>(root, root / ".zarn" / "workspace.json", state.repos,
                                             std::move(hot_add), std::move(stop));
  return std::make_unique<PeriodicTask>(
      "rule-poll", Schedule{.first_delay = std::chrono::seconds(0), .period = kRulePollPeriod},
      owned_pass(poller, [](RulePoller& p) { p.tick(); }));
}

}  // namespace zarn::daemon
