#include "daemon/stop_deadline.hpp"

#include <cstdlib>

#include "base/log.hpp"
#include "platform/thread_name.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
constexpr int kGaveUpStatus = 1;

}  // namespace

void StopDeadline::arm() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token called_off) { count_down(called_off); });
}

void StopDeadline::waiting_for(std::string step) {
  std::lock_guard lock(mutex_);
  step_ = std::move(step);
}

void StopDeadline::set_last_words(std::function<void()> last_words) {
  std::lock_guard lock(mutex_);
  last_words_ = std::move(last_words);
}

void StopDeadline::count_down(const std::stop_token& called_off) {
  platform::set_current_thread_name("stop-deadline");
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, called_off, limit_, [] { return false; });
  if (called_off.stop_requested()) return;
  const std::string step = step_;
  const std::function<void()> last_words = last_words_;
  lock.unlock();
  log::error(kLogTarget, "the stop did not end within {} ms: still waiting for {}; exiting without it",
             limit_.count(), step);
  if (last_words) last_words();
  std::_Exit(kGaveUpStatus);
}

}  // namespace zarn::daemon
