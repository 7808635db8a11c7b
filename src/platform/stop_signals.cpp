#include "platform/stop_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "platform/thread_name.hpp"

namespace zarn::platform {
namespace {

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> on_signal) {
  const sigset_t set = stop_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this, set, on_signal = std::move(on_signal)] {
    set_current_thread_name("zarn-signals");
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (closing_.load()) return;
      on_signal(signal);
    }
  });
}

StopSignals::~StopSignals() {
  // The waiting thread takes this one as its cue to leave. The signals stay blocked: one that comes while
  // the process winds down must not kill it half way.
  closing_.store(true);
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

}  // namespace zarn::platform
