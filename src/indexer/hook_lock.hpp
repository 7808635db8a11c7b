#pragma once
// The lock of the operations that git events start (checkout sync, merge recovery, commit finalize): they
// wait at most 10 seconds, then give way to whoever holds it, since the running index or the next watcher
// batch covers the event. For the indexer's own files. Any thread.

#include <optional>
#include <string_view>

#include "base/log.hpp"
#include "indexer/index_lock.hpp"

namespace zarn::indexer::incremental {

inline constexpr std::string_view kCheckoutSkipped =
    "Another indexer is active — skipping checkout sync (the running index or the next watcher batch covers "
    "the checkout)";
inline constexpr std::string_view kMergeSkipped =
    "Another indexer is active — skipping merge recovery (the running index or the next watcher batch covers "
    "the merged files)";
inline constexpr std::string_view kFinalizeSkipped =
    "Another indexer is active — skipping commit finalize (the manifest refreshes on the next sync)";

// Empty, after the warning `skipped`, when the lock stayed busy.
inline std::optional<index_lock::IndexLockGuard> acquire_hook_lock(const fs::path& root,
                                                                   std::string_view role,
                                                                   std::string_view skipped) {
  std::optional<index_lock::IndexLockGuard> guard = index_lock::acquire(root, role, index_lock::kHookWait);
  if (!guard) log::warn("zarn_core_lib::indexer::incremental", "{}", skipped);
  return guard;
}

}  // namespace zarn::indexer::incremental
