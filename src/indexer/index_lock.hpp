#pragma once
// Keeps every other indexer, in this process or another, out of one repository: at most one full index,
// sync, merge recovery, commit finalize or refresh runs on a root at a time. Between processes the lock is
// a kernel lock on `.zarn/index.lock`, which dies with its holder, so a killed holder leaves nothing to
// clean up; the file is never truncated before it is locked, nor deleted. Inside a process, the tasks of
// one root queue on a shared mutex, in the order they asked, and never reach the file while another holds
// it. The holder writes who it is into the file for whoever waits. Any thread may acquire; the lock is not
// re-entrant.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/file_lock.hpp"

namespace zarn::indexer::index_lock {

namespace fs = std::filesystem;
using Duration = std::chrono::nanoseconds;

// The operations that take the lock, named to whoever waits for them.
namespace role {
inline constexpr std::string_view kFullIndex = "full index";
inline constexpr std::string_view kIncrementalSync = "incremental sync";
inline constexpr std::string_view kCheckoutSync = "checkout sync";
inline constexpr std::string_view kFileSync = "file sync";
inline constexpr std::string_view kDerivedRefresh = "derived refresh";
inline constexpr std::string_view kMergeRecovery = "merge recovery";
inline constexpr std::string_view kCommitFinalize = "commit finalize";
inline constexpr std::string_view kDaemonStartup = "daemon startup";
inline constexpr std::string_view kDaemonStartupSecondary = "daemon startup (secondary)";
inline constexpr std::string_view kCorruptionRecovery = "corruption recovery";
inline constexpr std::string_view kAutoRecovery = "auto-recovery";
inline constexpr std::string_view kInitFullIndex = "init full index";
inline constexpr std::string_view kIndexStatus = "index status";
inline constexpr std::string_view kIndexSecondary = "zarn index (secondary)";
}  // namespace role

// The waits of the operations that skip their work rather than wait for long.
inline constexpr Duration kHookWait = std::chrono::seconds(10);  // checkout sync, merge recovery, finalize
inline constexpr Duration kStatusWait = std::chrono::seconds(3);
inline constexpr Duration kSecondaryStartupWait = std::chrono::seconds(120);

// The per-root mutex of this process; waiters are served in the order they came.
class InProcessMutex;

// A held lock. Dropping it closes the lock file, then frees the root for the next task of this process.
class IndexLockGuard {
public:
  IndexLockGuard(IndexLockGuard&&) noexcept = default;
  IndexLockGuard& operator=(IndexLockGuard&&) = delete;
  ~IndexLockGuard();

private:
  friend std::optional<IndexLockGuard> acquire(const fs::path&, std::string_view, std::optional<Duration>,
                                               std::stop_token);
  IndexLockGuard(std::shared_ptr<InProcessMutex> mutex, platform::FileLock file)
      : mutex_(std::move(mutex)), file_(std::move(file)) {}

  std::shared_ptr<InProcessMutex> mutex_;  // held; empty once moved from
  std::optional<platform::FileLock> file_;
};

// Takes the lock of `<root>/.zarn/index.lock` (the root made canonical when it can be), creating the folder
// and the file. Empty when `wait` runs out first, measured from the call for both waits together; without
// a limit it waits as long as it takes, logging the holder at most every 30 seconds. Empty, without a word,
// as soon as `stop` is requested, and at once when it was before the call. Throws "Cannot create {folder}" or
// "Cannot acquire index lock at {file}" with the system's cause.
[[nodiscard]] std::optional<IndexLockGuard> acquire(const fs::path& root, std::string_view role,
                                                    std::optional<Duration> wait, std::stop_token stop = {});
// Without a limit, so never empty.
[[nodiscard]] IndexLockGuard acquire_unbounded(const fs::path& root, std::string_view role);

// The mutex of one lock file path, made on first request and kept for the life of the process.
std::shared_ptr<InProcessMutex> in_process_lock_for(const fs::path& lock_file);

// Replaces the file's content with {"acquired_at":...,"pid":...,"role":...}. A failure is ignored.
void write_lock_record(platform::FileLock& file, std::string_view role);

// " (PID {pid}, {role}, since {acquired_at})", or without the time when it is missing, from the record in
// the file; empty when that cannot be read or understood.
std::string describe_holder(const fs::path& lock_file);

// "10s", "1.5s", "250ms", "20µs", "7ns".
std::string format_wait(Duration wait);

}  // namespace zarn::indexer::index_lock
