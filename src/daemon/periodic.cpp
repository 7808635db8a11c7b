#include "daemon/periodic.hpp"

#include <charconv>

#include "base/log.hpp"
#include "platform/thread_name.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
constexpr uint64_t kDefaultReconcileSecs = 300;

}  // namespace

time::Instant next_due(time::Instant due, std::chrono::milliseconds period, time::Instant ended) {
  return std::max(due + period, ended);
}

PeriodicTask::PeriodicTask(std::string name, Schedule schedule, Pass pass)
    : name_(std::move(name)), thread_([name = name_, schedule, pass = std::move(pass)](std::stop_token stop) {
        platform::set_current_thread_name(name);
        time::Instant due = time::SteadyClock::now() + schedule.first_delay;
        while (time::sleep_unless_stopped(stop, due - time::SteadyClock::now())) {
          try {
            pass(time::SystemClock::now());
          } catch (const std::exception& error) {
            log::error(kLogTarget, "{} failed: {}", name, error.what());
          }
          due = next_due(due, schedule.period, time::SteadyClock::now());
        }
      }) {}

uint64_t reconcile_period_secs(const std::optional<std::string>& value) {
  if (!value) return kDefaultReconcileSecs;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return kDefaultReconcileSecs;
  uint64_t secs = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), secs);
  if (error != std::errc() || end != digits.data() + digits.size()) return kDefaultReconcileSecs;
  return secs;
}

}  // namespace zarn::daemon
