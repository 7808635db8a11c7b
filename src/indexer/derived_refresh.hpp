#pragma once
// Throttling of the derived-data refresh, one record a workspace root: a request after a sync either runs
// the derived passes at once on the caller's thread (under the index lock the caller holds), or marks the
// work pending for the root's one trailing refresh thread, which runs it later under its own lock. Runs of
// a root start at least one minimum interval apart, and the requests within an interval share one run.
//
// Any thread may call; the registry's lock is held only for a lookup and a decision, never while a pass
// runs or a thread sleeps. The process-wide registry stops and joins its trailing threads at exit.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;
using Duration = std::chrono::nanoseconds;

inline constexpr Duration kMinRefreshInterval = std::chrono::seconds(30);
inline constexpr int kRefreshIntervalFactor = 10;  // of the last run's duration, when that is longer
inline constexpr Duration kFirstTrailingDelay = std::chrono::seconds(2);
inline constexpr std::string_view kRefreshIntervalVariable = "ZARN_DERIVED_REFRESH_MIN_MS";

struct DerivedRefreshState {
  Duration last_duration{};  // of the last completed run, a trailing one's lock wait included
  std::optional<time::Instant> last_started;  // when the last run claimed the work
  bool pending = false;                       // asked for, and no run has taken it yet
  bool scheduled = false;                     // the root has a trailing refresh thread

  bool operator==(const DerivedRefreshState&) const = default;
};

// The interval that `kRefreshIntervalVariable` sets in milliseconds (digits, one leading "+" allowed), read
// on every call; else the larger of `kMinRefreshInterval` and `kRefreshIntervalFactor` × the last duration.
Duration derived_refresh_min_interval(Duration last_duration);
// The same with the variable's value given (nothing when unset).
Duration derived_refresh_min_interval(const std::optional<std::string>& setting, Duration last_duration);

struct RefreshDecision {
  enum class Kind { run_now, schedule, skip };
  Kind kind = Kind::skip;
  Duration delay{};  // before a scheduled thread's first run

  bool operator==(const RefreshDecision&) const = default;
};

// Takes the index lock of `root` for `role` and holds it until the value goes; nothing when `stop` is
// requested while it waits. Throws `Error` when the lock file cannot be used.
using IndexLocker =
    std::function<std::shared_ptr<void>(const fs::path& root, std::string_view role, std::stop_token stop)>;

// What a refresh works on: a repository and the means to lock it.
struct RefreshTarget {
  fs::path root;
  std::shared_ptr<const db::GraphDb> db;
  IndexLocker lock;
};

class DerivedRefreshRegistry {
public:
  DerivedRefreshRegistry() = default;
  DerivedRefreshRegistry(const DerivedRefreshRegistry&) = delete;
  DerivedRefreshRegistry& operator=(const DerivedRefreshRegistry&) = delete;
  // Stops the trailing refresh threads and waits for them.
  ~DerivedRefreshRegistry();

  // Decides a request at `now`, creating the root's record: run now (claiming the work) when due and
  // allowed inline; else pending, and a new trailing thread unless the root has one.
  RefreshDecision request(const fs::path& root, bool run_inline, time::Instant now);
  // After an inline run.
  void record_duration(const fs::path& root, Duration elapsed);
  // A trailing thread's check after its sleep: true when it took pending work at `now`; else the root is
  // left without a thread (scheduled cleared) and the thread ends.
  bool take_pending(const fs::path& root, time::Instant now);
  // A trailing thread's check after its run: the delay before the next run when more was asked for
  // meanwhile; else nothing, and scheduled is cleared.
  std::optional<Duration> finish_trailing_run(const fs::path& root, Duration elapsed);
  std::optional<DerivedRefreshState> state(const fs::path& root) const;

  // Keeps a root's trailing thread, so that it is stopped with the registry; a finished one it replaces is
  // joined.
  void adopt(const fs::path& root, std::jthread thread);

private:
  // With `mutex_` held.
  DerivedRefreshState* find_refresh_state(const fs::path& root);

  mutable std::mutex mutex_;
  std::map<fs::path, DerivedRefreshState> states_;
  std::map<fs::path, std::jthread> threads_;
};

// The one registry of the process.
DerivedRefreshRegistry& derived_refresh_registry();

// Requests a refresh of the target's derived data after a sync that holds its index lock: runs the passes
// now, or leaves them to a trailing thread. Never throws.
void refresh_derived_data(DerivedRefreshRegistry& registry, const RefreshTarget& target, bool run_inline);

// A scheduled refresh is recorded in the index's `meta` until a trailing run leaves nothing pending, so that
// the edges a sync took away (the calls into a re-saved file) come back at the next start when the process
// ended first. Best effort: a failure to record is logged at debug level.
inline constexpr std::string_view kRefreshPendingKey = "derived_refresh_pending";
void note_refresh_pending(const db::GraphDb& db, bool pending);
bool refresh_pending(const db::GraphDb& db);
inline void refresh_derived_data(const RefreshTarget& target, bool run_inline) {
  refresh_derived_data(derived_refresh_registry(), target, run_inline);
}

}  // namespace zarn::indexer::incremental
