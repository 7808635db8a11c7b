#pragma once
// The daemon's periodic upkeep: each task is one thread that waits its first delay, then runs its pass at
// every period. A pass that outlasts its period is followed by one pass at once, not by one for every tick
// it missed. A failing pass is logged and the task goes on, so no pass can end the daemon. Passes take the
// time as an argument, so they are tested without waiting. Dropping a task stops it and waits for a pass
// in progress. Started and dropped by the daemon's main thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/time.hpp"

namespace zarn::daemon {

using Pass = std::function<void(time::SystemTime now)>;

struct Schedule {
  std::chrono::milliseconds first_delay;
  std::chrono::milliseconds period;
};

// The instant of the pass after one that was due at `due` and ended at `ended`: the next tick, or `ended`
// itself when that tick has passed already.
time::Instant next_due(time::Instant due, std::chrono::milliseconds period, time::Instant ended);

class PeriodicTask {
public:
  PeriodicTask(std::string name, Schedule schedule, Pass pass);
  ~PeriodicTask() = default;  // the thread stops and is joined
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;
  const std::string& name() const { return name_; }

private:
  std::string name_;
  std::jthread thread_;
};

// The reconcile's period from `ZARN_RECONCILE_INTERVAL_SECS`: unsigned decimal seconds with an optional
// leading "+"; 300 when unset or anything else. 0 means no reconcile at all.
uint64_t reconcile_period_secs(const std::optional<std::string>& value);

}  // namespace zarn::daemon
