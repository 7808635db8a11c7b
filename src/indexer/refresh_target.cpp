#include "indexer/refresh_target.hpp"

#include "indexer/index_lock.hpp"

namespace zarn::indexer::incremental {

IndexLocker stoppable_index_lock() {
  return [](const fs::path& root, std::string_view role, std::stop_token stop) -> std::shared_ptr<void> {
    std::optional<index_lock::IndexLockGuard> guard = index_lock::acquire(root, role, std::nullopt, stop);
    if (!guard) return nullptr;
    return std::make_shared<index_lock::IndexLockGuard>(std::move(*guard));
  };
}

RefreshTarget refresh_target(const IncrementalIndexer& indexer) {
  return {.root = indexer.root(), .db = indexer.shared_db(), .lock = stoppable_index_lock()};
}

}  // namespace zarn::indexer::incremental
