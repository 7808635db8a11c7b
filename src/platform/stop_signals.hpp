#pragma once
// SIGINT and SIGTERM taken by a thread of their own, through `sigwait`, so that a long-running command
// ends in order instead of dying where it stands. Make it on the main thread before any other thread
// starts: the signals are blocked there, and so in every thread started after (children we spawn get an
// empty mask). `on_signal` runs on the waiting thread, once for each signal that comes.

#include <atomic>
#include <functional>
#include <thread>

namespace zarn::platform {

class StopSignals {
public:
  explicit StopSignals(std::function<void(int signal)> on_signal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  std::atomic<bool> closing_{false};
  std::thread thread_;
};

}  // namespace zarn::platform
