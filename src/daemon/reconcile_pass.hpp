#pragma once
// The daemon's periodic reconcile: at each pass every served repository's index is brought back in line
// with its files on disk, whatever the watcher did or missed, under the repository's own rules and with the
// served repositories nested in it left to their own passes. It pauses while the health marker is absent,
// so it never works on a primary index the health check distrusts. A repository that keeps failing is
// warned about three times, then about once an hour. One periodic thread runs the passes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kReconcileFirstDelay{90};
inline constexpr uint64_t kDefaultReconcilePeriodSecs = 300;

class ReconcilePass {
public:
  // `period_secs` is at least 1; it spaces the repeated warnings about an hour apart. `stop` ends a pass's
  // wait for the index lock, and the pass leaves its sync to the next one.
  ReconcilePass(fs::path marker, socket_server::SharedRepos repos, uint64_t period_secs,
                std::stop_token stop = {});

  // One pass over every served repository, in served order; logs and never throws.
  void run();
  // Consecutive failed passes by alias; a repository is absent until it fails.
  const std::map<std::string, uint64_t>& failures() const { return failures_; }

private:
  void reconcile(const socket_server::ServedRepo& repo, const std::vector<fs::path>& secondary_roots);

  fs::path marker_;
  socket_server::SharedRepos repos_;
  uint64_t warning_divisor_;
  std::map<std::string, uint64_t> failures_;
  std::stop_token stop_;
};

}  // namespace zarn::daemon
