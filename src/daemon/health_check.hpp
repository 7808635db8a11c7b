#pragma once
// The daemon's watch over the primary index: every check asks whether `index.db` still answers and keeps
// the marker `.zarn/healthy` in step with the answer, which the readiness check of every tool and the
// periodic reconcile rely on. Most checks read a few rows; every page of the tables the tools read is checked
// at the first check, at the first check after any query of this process found a damaged file, and once
// every `kFullHealthCheckPeriod`. A database that is gone or damaged (not merely unreadable: a volume or a
// permission fault deletes nothing) is deleted under the index lock, rebuilt from the files on disk and
// swapped into the served list, at most once per cool-down that doubles with each attempt; the damaged file
// is moved aside and its memory rows carried over. A full index that another process left unfinished is run
// again at the next check. A database file
// that something renamed over `index.db` is reopened, so the served handle never reads a deleted file.
// One periodic thread runs the checks; the served list is shared with the connections and other passes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "base/time.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kHealthCheckFirstDelay{30};
inline constexpr std::chrono::seconds kHealthCheckPeriod{30};
inline constexpr std::chrono::hours kFullHealthCheckPeriod{6};

struct HealthTargets {
  fs::path root;     // the workspace root, the primary repository's folder
  fs::path db_path;  // `<root>/.zarn/index.db`
  fs::path marker;   // `<root>/.zarn/healthy`
  socket_server::SharedRepos repos;
  // Runs after a new database has replaced entry 0, to renew whatever else holds the old one (the V-REF
  // store, the model worker). May be empty.
  std::function<void()> after_swap;
  std::stop_token stop;  // ends a recovery that waits for the index lock
};

// What the checks keep between ticks, on the steady clock.
struct HealthCheckState {
  uint32_t consecutive_failures = 0;
  uint32_t recovery_attempts = 0;  // since the last successful check
  std::optional<time::Instant> failing_since;
  std::optional<time::Instant> last_warning_at;
  std::optional<time::Instant> last_recovery_at;  // never cleared
  std::optional<time::Instant> last_full_check_at;
  uint64_t damage_reports_seen = 0;  // `db::damage_reports()` after the last check
};

class HealthCheck {
public:
  explicit HealthCheck(HealthTargets targets) : targets_(std::move(targets)) {}

  // One check at `now`, with the recovery when it is due; logs and never throws.
  void check(time::Instant now);
  const HealthCheckState& state() const { return state_; }

private:
  struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  struct Observation;

  std::shared_ptr<const db::GraphDb> primary_db() const;
  std::shared_ptr<const db::GraphDb> reopen_if_replaced(std::shared_ptr<const db::GraphDb> db);
  void on_success(time::Instant now, bool marker_present);
  void on_failure(time::Instant now, const Observation& seen);
  void recover(time::Instant now);
  // Runs again a full index that another process started and did not finish, once the lock is free.
  void finish_pending_full_index(const std::shared_ptr<const db::GraphDb>& db);
  void install(std::shared_ptr<db::GraphDb> db);

  HealthTargets targets_;
  HealthCheckState state_;
  // The file that entry 0's handle was opened on, as first seen for that handle.
  std::weak_ptr<const db::GraphDb> known_db_;
  std::optional<FileId> known_file_;
};

// The cool-down after `attempts` recoveries: 300 s doubled per attempt, at most 3600 s.
std::chrono::seconds recovery_cooldown(uint32_t attempts);

}  // namespace zarn::daemon
