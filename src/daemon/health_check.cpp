#include "daemon/health_check.hpp"

#include <algorithm>
#include <system_error>

#include "base/log.hpp"
#include "daemon/health_files.hpp"
#include "db/graph_db/maintenance.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

constexpr uint32_t kAlwaysWarnedFailures = 3;
constexpr std::chrono::seconds kWarningGap{600};
constexpr std::chrono::seconds kBaseCooldown{300};
constexpr std::chrono::seconds kMaxCooldown{3600};
constexpr uint32_t kMaxDoublings = 4;

constexpr std::string_view kInaccessibleWarning =
    "DB inaccessible for {}s (I/O or permission error, NOT corruption) — leaving index untouched. Check that "
    "the volume is mounted and that this process may read the workspace (macOS: System Settings → Privacy & "
    "Security → Full Disk Access / removable-volume access for the app that starts zarn), then restart the "
    "daemon.";

int64_t seconds_since(time::Instant since, time::Instant now) {
  return now <= since ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

// Every page at the first check, after a damaged file was reported anywhere in the process, and once a
// period; a few rows otherwise.
db::DbHealth probe(const db::GraphDb& db, HealthCheckState& state, time::Instant now) {
  const bool full = !state.last_full_check_at || db::damage_reports() != state.damage_reports_seen ||
                    now - *state.last_full_check_at >= kFullHealthCheckPeriod;
  if (full) state.last_full_check_at = now;
  const db::DbHealth health = db::probe_health(db, full ? db::ProbeDepth::Pages : db::ProbeDepth::Rows);
  // The probe's own findings included: a damaged file is rebuilt, not checked again and again.
  state.damage_reports_seen = db::damage_reports();
  return health;
}

}  // namespace

// What one check saw, before it decides anything.
struct HealthCheck::Observation {
  bool file_exists = false;
  db::DbHealth health = db::DbHealth::Unavailable;
  bool marker_present = false;
};

std::chrono::seconds recovery_cooldown(uint32_t attempts) {
  return std::min(kBaseCooldown * (1 << std::min(attempts, kMaxDoublings)), kMaxCooldown);
}

std::shared_ptr<const db::GraphDb> HealthCheck::primary_db() const {
  std::vector<socket_server::ServedRepo> repos = targets_.repos->read();
  return repos.empty() ? nullptr : repos.front().db;
}

void HealthCheck::check(time::Instant now) {
  std::shared_ptr<const db::GraphDb> db = primary_db();
  if (!db) return;  // nothing served yet: nothing to watch over
  db = reopen_if_replaced(std::move(db));
  const Observation seen{.file_exists = utils::path_exists(targets_.db_path),
                         .health = probe(*db, state_, now),
                         .marker_present = utils::path_exists(targets_.marker)};
  if (seen.file_exists && seen.health == db::DbHealth::Healthy) {
    on_success(now, seen.marker_present);
    finish_pending_full_index(db);
  } else {
    on_failure(now, seen);
  }
}

void HealthCheck::on_success(time::Instant now, bool marker_present) {
  if (state_.failing_since) {
    log::info(kLogTarget, "DB healthy again after {}s of failed checks",
              seconds_since(*state_.failing_since, now));
    state_.failing_since.reset();
  }
  state_.consecutive_failures = 0;
  state_.recovery_attempts = 0;
  state_.last_warning_at.reset();
  if (!marker_present) log::info(kLogTarget, "DB healthy but marker missing, restoring .zarn/healthy");
  write_marker(targets_.marker);
}

void HealthCheck::on_failure(time::Instant now, const Observation& seen) {
  ++state_.consecutive_failures;
  if (!state_.failing_since) state_.failing_since = now;
  const bool root_lists = platform::may_list(targets_.root);
  const bool inaccessible = seen.file_exists ? !platform::may_read(targets_.db_path) || !root_lists ||
                                                   seen.health == db::DbHealth::Unavailable
                                             : !root_lists;

  const bool warn = state_.consecutive_failures <= kAlwaysWarnedFailures || !state_.last_warning_at ||
                    now - *state_.last_warning_at >= kWarningGap;
  if (warn) {
    state_.last_warning_at = now;
    if (inaccessible) {
      log::warn(kLogTarget, fmt::runtime(kInaccessibleWarning), seconds_since(*state_.failing_since, now));
    } else {
      log::warn(kLogTarget, "DB health check failed (file_exists={}, health={}), removing healthy marker",
                seen.file_exists, health_text(seen.health));
    }
  }
  if (seen.marker_present) {
    std::error_code error;
    fs::remove(targets_.marker, error);
    if (error && warn) {
      log::warn(kLogTarget, "Could not remove healthy marker: {}", error.message());
    }
  }
  if (inaccessible) return;  // never delete what may only be out of reach
  if (state_.last_recovery_at &&
      now - *state_.last_recovery_at <= recovery_cooldown(state_.recovery_attempts)) {
    return;
  }
  recover(now);
}

}  // namespace zarn::daemon
