#include "indexer/watcher/thread.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/thread_name.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::watcher {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::watcher";
constexpr std::chrono::milliseconds kTick{50};
// An editor's save is several events within a few milliseconds (create, writes, close): the first tick after
// a quiet spell waits this much longer than the quiet time, so that it finds the last of them quiet too.
constexpr std::chrono::milliseconds kFirstTickSlack{5};

namespace bits = platform::watch;

// A rename reaches the debounce as two changes, of the old path and of the new.
std::string_view change_kind(uint32_t mask) {
  if (mask & bits::kCreate) return "Create";
  if (mask & bits::kDelete) return "Remove";
  return "Modify";
}

}  // namespace

Watcher::Watcher(fs::path root, WatcherConfig config)
    : root_(std::move(root)),
      config_(std::move(config)),
      events_(std::make_shared<BoundedQueue<WatchEvent>>(kEventChannelCapacity)),
      root_prefix_(root_.native().ends_with('/') ? root_.native() : root_.native() + "/") {}

void Watcher::start() {
  const Scan scan = watch_tree(root_, ScanKind::start);
  log::info(kLogTarget, "File watcher: monitorando {} ({} directories)", root_.string(), scan.scanned);
  thread_ = std::jthread([this](std::stop_token stop) {
    platform::set_current_thread_name("zarn-watcher");
    run(stop);
  });
}

void Watcher::stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    inotify_.wake();
    thread_.join();
  }
  events_->close();
}

void Watcher::add_new_dir(fs::path folder) {
  {
    std::lock_guard lock(new_dirs_mutex_);
    new_dirs_.insert(std::move(folder));
  }
  inotify_.wake();
}

void Watcher::run(std::stop_token stop) {
  const std::chrono::milliseconds quiet(config_.debounce_single_ms);
  Debouncer debouncer(quiet, config_.batch_threshold);
  time::Instant next_tick = time::SteadyClock::now();
  while (!stop.stop_requested()) {
    std::optional<std::chrono::milliseconds> timeout;  // nothing pending: sleep until something happens
    if (debouncer.pending() > 0) {
      timeout = std::max(std::chrono::milliseconds(0),
                         std::chrono::ceil<std::chrono::milliseconds>(next_tick - time::SteadyClock::now()));
    }
    Intake intake;
    const bool was_idle = debouncer.pending() == 0;
    try {
      const std::vector<platform::WatchEvent> raw = inotify_.read_events(timeout);
      const time::Instant now = time::SteadyClock::now();
      for (const platform::WatchEvent& event : raw) take(event, now, debouncer, intake);
      // After a quiet spell the ticks start from the first change, so that one falls when it is ready: a lone
      // save leaves after the quiet time, not after up to a tick more.
      if (was_idle && debouncer.pending() > 0) next_tick = now + quiet + kFirstTickSlack;
    } catch (const Error& e) {
      log::warn(kLogTarget, "Watcher error: {}", e.what());
      time::sleep_unless_stopped(stop, kTick);
    }
    if (stop.stop_requested()) break;
    if (intake.overflow) rescan(stop);
    {
      std::lock_guard lock(new_dirs_mutex_);
      intake.appeared.insert(intake.appeared.end(), new_dirs_.begin(), new_dirs_.end());
      new_dirs_.clear();
    }
    for (const fs::path& folder : intake.appeared) handle_new_dir(folder, stop);
    const time::Instant now = time::SteadyClock::now();
    if (now < next_tick) continue;
    if (std::optional<WatchEvent> event = debouncer.flush(now)) events_->push(std::move(*event), stop);
    next_tick = now + kTick;
  }
}

void Watcher::take(const platform::WatchEvent& event, time::Instant now, Debouncer& debouncer,
                   Intake& intake) {
  if (event.mask & bits::kOverflow) {
    intake.overflow = true;
    return;
  }
  const std::optional<fs::path> folder = watched_.folder_of(event.watch);
  if (!folder) return;  // a watch forgotten already
  if (event.mask & bits::kIgnored) {
    watched_.erase(event.watch);
    return;
  }
  if (event.mask & (bits::kDeleteSelf | bits::kMoveSelf)) {
    if (utils::same_components(*folder, root_)) {
      log::warn(kLogTarget, "File watcher: the watched root {} was moved or deleted", root_.string());
    }
    forget_tree(*folder);
    return;
  }
  if (event.name.empty()) return;
  fs::path path = *folder / event.name;
  if (event.mask & bits::kIsFolder) {
    // A folder gone or moved away is forgotten, so that one made again at its path is watched anew.
    if (event.mask & (bits::kDelete | bits::kMovedFrom)) forget_tree(path);
    if (event.mask & (bits::kCreate | bits::kMovedTo)) intake.appeared.push_back(path);
  }
  if (config_.ignores(relative(path))) return;
  log::debug(kLogTarget, "File changed ({}): {}", change_kind(event.mask), path.string());
  debouncer.touch(path, now);
}

void Watcher::forget_tree(const fs::path& folder) {
  for (int watch : watched_.erase_tree(folder)) {
    try {
      inotify_.remove_watch(watch);
    } catch (const Error& e) {
      log::debug(kLogTarget, "Watcher: {}", e.what());
    }
  }
}

std::string Watcher::relative(const fs::path& path) const {
  const std::string& text = path.native();
  return text::to_valid_utf8(text.starts_with(root_prefix_) ? text.substr(root_prefix_.size()) : text);
}

}  // namespace zarn::indexer::watcher
