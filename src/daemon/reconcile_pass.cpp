#include "daemon/reconcile_pass.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "indexer/reconcile.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

constexpr uint64_t kAlwaysWarnedFailures = 3;
constexpr uint64_t kSecondsPerHour = 3600;
constexpr std::string_view kThrottledSuffix = " — further identical warnings throttled to ~1/hour";

}  // namespace

ReconcilePass::ReconcilePass(fs::path marker, socket_server::SharedRepos repos, uint64_t period_secs,
                             std::stop_token stop)
    : marker_(std::move(marker)),
      repos_(std::move(repos)),
      warning_divisor_(period_secs > kSecondsPerHour ? 1
                                                     : std::max<uint64_t>(1, kSecondsPerHour / period_secs)),
      stop_(std::move(stop)) {}

void ReconcilePass::run() {
  if (!utils::path_exists(marker_)) return;  // the health check distrusts the index: wait for it
  const std::vector<socket_server::ServedRepo> repos = repos_->read();
  std::vector<fs::path> secondary_roots;
  for (size_t i = 1; i < repos.size(); ++i) secondary_roots.push_back(repos[i].root);
  for (const socket_server::ServedRepo& repo : repos) reconcile(repo, secondary_roots);
}

void ReconcilePass::reconcile(const socket_server::ServedRepo& repo,
                              const std::vector<fs::path>& secondary_roots) {
  try {
    // The indexer reads the repository's configuration (its secret-file filter included) and the nested
    // repositories of its workspace file; the served ones nested in it join those.
    indexer::incremental::IncrementalIndexer indexer(repo.root,
                                                     std::const_pointer_cast<db::GraphDb>(repo.db));
    std::vector<fs::path> excluded = indexer.rules().excluded_paths;
    for (const fs::path& root : secondary_roots) {
      if (!utils::same_components(root, repo.root) && utils::starts_with_components(root, repo.root) &&
          std::none_of(excluded.begin(), excluded.end(),
                       [&](const fs::path& known) { return utils::same_components(known, root); })) {
        excluded.push_back(root);
      }
    }
    indexer = indexer::incremental::with_excluded_paths(std::move(indexer), std::move(excluded));
    const size_t brought_back = indexer::incremental::reconcile_with_disk(indexer, stop_);
    failures_.erase(repo.alias);
    if (brought_back > 0) {
      log::info(kLogTarget, "Reconciliation ({}): {} files brought back in sync", repo.alias, brought_back);
    }
  } catch (const std::exception& e) {
    const uint64_t count = ++failures_[repo.alias];
    if (count <= kAlwaysWarnedFailures || count % warning_divisor_ == 0) {
      log::warn(kLogTarget, "Reconciliation ({}) failed ({} consecutive): {}{}", repo.alias, count, e.what(),
                count == kAlwaysWarnedFailures ? kThrottledSuffix : std::string_view());
    }
  }
}

}  // namespace zarn::daemon
