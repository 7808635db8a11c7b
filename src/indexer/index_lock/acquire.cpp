#include <fmt/core.h>

#include <map>
#include <mutex>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/index_lock/fifo_mutex.hpp"
#include "utils/path_components.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::indexer::index_lock {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::index_lock";
constexpr auto kRetryPause = std::chrono::seconds(1);
constexpr auto kLogEvery = std::chrono::seconds(30);

int64_t whole_seconds(time::Instant since) {
  return std::chrono::duration_cast<std::chrono::seconds>(time::SteadyClock::now() - since).count();
}

platform::Folder lock_folder(const fs::path& root) {
  return utils::open_zarn_dir(utils::canonical_or_self(root), platform::Create::yes);
}

std::optional<platform::FileLock> try_file(const platform::Folder& folder, const fs::path& lock_file) {
  try {
    return platform::FileLock::try_acquire(folder, lock_file.filename().native());
  } catch (Error& e) {
    throw std::move(e).context(fmt::format("Cannot acquire index lock at {}", lock_file.string()));
  }
}

// Frees the in-process mutex unless the guard took it over.
struct HeldMutex {
  std::shared_ptr<InProcessMutex> mutex;
  ~HeldMutex() {
    if (mutex) mutex->unlock();
  }
};

}  // namespace

IndexLockGuard::~IndexLockGuard() {
  file_.reset();
  if (mutex_) mutex_->unlock();
}

std::shared_ptr<InProcessMutex> in_process_lock_for(const fs::path& lock_file) {
  static std::mutex registry_mutex;
  static std::map<fs::path, std::shared_ptr<InProcessMutex>> registry;  // paths compare by component
  std::lock_guard lock(registry_mutex);
  std::shared_ptr<InProcessMutex>& entry = registry[lock_file];
  if (!entry) entry = std::make_shared<InProcessMutex>();
  return entry;
}

std::optional<IndexLockGuard> acquire(const fs::path& root, std::string_view role,
                                      std::optional<Duration> wait, std::stop_token stop) {
  if (stop.stop_requested()) return std::nullopt;
  const platform::Folder folder = lock_folder(root);
  const fs::path lock_file = folder.path() / "index.lock";
  const time::Instant start = time::SteadyClock::now();
  std::optional<time::Instant> deadline;
  if (wait) deadline = start + std::chrono::duration_cast<time::SteadyClock::duration>(*wait);

  HeldMutex held{in_process_lock_for(lock_file)};
  if (!held.mutex->lock_until(deadline, stop)) {
    held.mutex.reset();
    if (stop.stop_requested()) return std::nullopt;
    log::warn(kLogTarget, "Index lock for {} still held in-process after {} — skipping {}", root.string(),
              format_wait(*wait), role);
    return std::nullopt;
  }
  std::optional<time::Instant> last_logged;
  std::optional<platform::FileLock> file;
  while (!(file = try_file(folder, lock_file))) {
    const time::Instant now = time::SteadyClock::now();
    if (!last_logged || now - *last_logged >= kLogEvery) {
      log::warn(kLogTarget,
                "Another zarn indexer is already running on this workspace{} — waiting to start {} ({}s so "
                "far). It is safe to wait; check progress with `zarn daemon-cmd status`.",
                describe_holder(lock_file), role, whole_seconds(start));
      last_logged = now;
    }
    if (wait && now - start >= *wait) {
      log::warn(kLogTarget, "Index lock for {} still busy after {} — skipping {}", root.string(),
                format_wait(*wait), role);
      return std::nullopt;
    }
    if (!time::sleep_unless_stopped(stop, kRetryPause)) return std::nullopt;
  }
  if (last_logged) {
    log::info(kLogTarget, "Index lock acquired for {} after waiting {}s", role, whole_seconds(start));
  }
  write_lock_record(*file, role);
  return IndexLockGuard(std::move(held.mutex), std::move(*file));
}

IndexLockGuard acquire_unbounded(const fs::path& root, std::string_view role) {
  std::optional<IndexLockGuard> guard = acquire(root, role, std::nullopt);
  if (!guard) fatal("unbounded index-lock wait cannot time out");
  return std::move(*guard);
}

}  // namespace zarn::indexer::index_lock
