#include "indexer/trailing_refresh.hpp"

#include <exception>

#include "base/log.hpp"
#include "indexer/derived_passes.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr std::string_view kLockRole = "derived refresh";

// False when stopped while waiting for the lock.
bool run_locked(const std::stop_token& stop, const RefreshTarget& target) {
  try {
    std::shared_ptr<void> held = target.lock(target.root, kLockRole, stop);
    if (!held) return false;
    log::debug(kLogTarget, "Trailing derived-data refresh for {}", target.root.string());
    run_derived_passes(*target.db, target.root, stop);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Trailing derived-data refresh failed (non-fatal): {}", e.what());
  }
  return true;
}

}  // namespace

void run_trailing_refresh(std::stop_token stop, DerivedRefreshRegistry& registry, RefreshTarget target,
                          Duration delay) {
  for (;;) {
    if (!time::sleep_unless_stopped(stop, delay)) return;
    if (!registry.take_pending(target.root, time::SteadyClock::now())) return;
    const time::Instant started = time::SteadyClock::now();
    if (!run_locked(stop, target)) return;
    const auto elapsed = std::chrono::duration_cast<Duration>(time::SteadyClock::now() - started);
    std::optional<Duration> next = registry.finish_trailing_run(target.root, elapsed);
    if (!next) {
      note_refresh_pending(*target.db, false);
      return;
    }
    delay = *next;
  }
}

}  // namespace zarn::indexer::incremental
