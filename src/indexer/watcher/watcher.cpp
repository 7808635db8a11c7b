#include "indexer/watcher/watcher.hpp"

#include "indexer/watcher/thread.hpp"

namespace zarn::indexer::watcher {

WatcherHandle::WatcherHandle(std::shared_ptr<Watcher> watcher) : watcher_(std::move(watcher)) {}

WatcherHandle::~WatcherHandle() {
  watcher_->stop();
}

const std::shared_ptr<BoundedQueue<WatchEvent>>& WatcherHandle::events() const {
  return watcher_->events_;
}
const WatcherConfig& WatcherHandle::config() const {
  return watcher_->config_;
}
const fs::path& WatcherHandle::root() const {
  return watcher_->root_;
}
void WatcherHandle::add_new_dir(fs::path folder) {
  watcher_->add_new_dir(std::move(folder));
}
bool WatcherHandle::send(WatchEvent event) {
  return watcher_->events_->push(std::move(event));
}
std::vector<fs::path> WatcherHandle::watched_dirs() const {
  return watcher_->watched_.folders();
}

std::unique_ptr<WatcherHandle> start_watcher(const fs::path& root, WatcherConfig config) {
  auto watcher = std::make_shared<Watcher>(root, std::move(config));
  watcher->start();
  return std::make_unique<WatcherHandle>(std::move(watcher));
}

}  // namespace zarn::indexer::watcher
