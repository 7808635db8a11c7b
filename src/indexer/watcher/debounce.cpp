#include "indexer/watcher/debounce.hpp"

#include "base/log.hpp"

namespace zarn::indexer::watcher {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::watcher";

}  // namespace

std::optional<WatchEvent> Debouncer::flush(time::Instant now) {
  std::vector<fs::path> ready;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A clock read before the mark counts as no time elapsed.
    if (now >= it->second && now - it->second >= quiet_) {
      ready.emplace_back(it->first);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (ready.empty()) return std::nullopt;
  const bool alone = ready.size() == 1 && pending_.size() <= batch_threshold_ && batch_threshold_ > 0;
  if (alone) {
    log::debug(kLogTarget, "Watcher: emitting single file {}", ready.front().string());
    return WatchEvent{WatchEvent::Kind::single_file, std::move(ready)};
  }
  log::debug(kLogTarget, "Watcher: emitting batch of {} files", ready.size());
  return WatchEvent{WatchEvent::Kind::batch, std::move(ready)};
}

}  // namespace zarn::indexer::watcher
