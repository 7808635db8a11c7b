#pragma once
// Bounds the daemon's stop. An orderly stop waits for the work in progress: a pass of a periodic task, a
// request that a connection's thread is answering, a sync of the main loop, the leased connections of a
// database. Any of these can outlast whoever sent SIGTERM: a write waiting out the busy timeout behind
// another process's lock, a full index at start-up. Once armed, a stop that has not ended within its limit
// is logged with the step it still waits for, runs its last words, and exits the process with status 1.
// The signal thread arms it; the daemon's main thread names the steps and drops it once the stop has ended.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zarn::daemon {

// Within a second of SIGTERM, with room for the last words and the end of the process.
inline constexpr std::chrono::milliseconds kStopLimit{800};

class StopDeadline {
public:
  explicit StopDeadline(std::chrono::milliseconds limit) : limit_(limit) {}
  ~StopDeadline() = default;  // the countdown, if any, is called off and its thread joined
  StopDeadline(const StopDeadline&) = delete;
  StopDeadline& operator=(const StopDeadline&) = delete;

  // Starts the countdown; later calls do nothing. Its thread starts only here, so that a deadline made
  // before the process's signal mask is set starts no thread early.
  void arm();
  // What the stop waits for from now on, as the log line names it ("the periodic task reconcile").
  void waiting_for(std::string step);
  // Run on the deadline's thread just before the exit: clean-up that waits on nothing the stop waits for.
  void set_last_words(std::function<void()> last_words);

private:
  void count_down(const std::stop_token& called_off);

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::string step_ = "the start-up";
  std::function<void()> last_words_;
  std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace zarn::daemon
