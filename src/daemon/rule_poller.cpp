#include "daemon/rule_poller.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "config/member_trust.hpp"
#include "config/workspace.hpp"
#include "indexer/reconcile.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

constexpr uint64_t kAttachRetryTicks = 30;  // about once a minute

template <size_t N>
std::array<FileStamp, N> stamps_of(const std::array<fs::path, N>& files) {
  std::array<FileStamp, N> stamps;
  std::transform(files.begin(), files.end(), stamps.begin(), stamp_of);
  return stamps;
}

}  // namespace

FileStamp stamp_of(const fs::path& path) {
  try {
    if (std::optional<platform::FileInfo> info = platform::file_info(path))
      return {info->mtime_ns, info->size};
  } catch (const Error&) {
    // Unreadable metadata counts as absence.
  }
  return {};
}

RulePoller::RulePoller(fs::path root, fs::path workspace_file, socket_server::SharedRepos repos,
                       HotAdd hot_add, std::stop_token stop)
    : root_(std::move(root)),
      workspace_file_(std::move(workspace_file)),
      repos_(std::move(repos)),
      hot_add_(std::move(hot_add)),
      rule_files_{root_ / ".zarn" / "zarn.toml", root_ / "zarn.toml", root_ / ".zarnignore",
                  root_ / ".zarn_ignore", root_ / ".gitignore"},
      rule_stamps_(stamps_of(rule_files_)),
      workspace_stamp_(stamp_of(workspace_file_)),
      trust_file_(config::MemberTrust::user_file().value_or(fs::path())),
      trust_stamp_(stamp_of(trust_file_)),
      stop_(std::move(stop)) {}

void RulePoller::tick() {
  ++ticks_;
  if (std::array<FileStamp, kRuleFiles> stamps = stamps_of(rule_files_); stamps != rule_stamps_) {
    rule_stamps_ = stamps;  // replaced first: a failed pass waits for the next edit
    log::info(kLogTarget, "Index rules changed (config/ignore) — reconciling served repos without restart");
    reconcile_served();
  }
  if (!hot_add_) return;
  if (FileStamp stamp = stamp_of(workspace_file_); stamp != workspace_stamp_) {
    workspace_stamp_ = stamp;
    log::info(kLogTarget, "workspace.json changed — applying workspace update without restart");
    hot_add_();
  } else if (FileStamp trust = stamp_of(trust_file_); trust != trust_stamp_) {
    trust_stamp_ = trust;
    log::info(kLogTarget, "accepted workspace members changed — applying workspace update without restart");
    hot_add_();
  } else if (ticks_ % kAttachRetryTicks == 0 && workspace_repo_missing()) {
    log::info(kLogTarget, "workspace repo(s) missing from served set — retrying attach");
    hot_add_();
  }
}

void RulePoller::reconcile_served() const {
  for (const socket_server::ServedRepo& repo : repos_->read()) {
    try {
      // The indexer takes each repository's own configuration as it now reads, or the defaults.
      indexer::incremental::reconcile_with_disk(
          indexer::incremental::IncrementalIndexer(repo.root, std::const_pointer_cast<db::GraphDb>(repo.db)),
          stop_);
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "Rule-change reconcile failed for {}: {}", repo.root.string(), e.what());
    }
  }
}

bool RulePoller::workspace_repo_missing() const {
  if (!stamp_of(workspace_file_).size) return false;
  config::LoadedWorkspace workspace;
  try {
    workspace = config::load_workspace(workspace_file_);
  } catch (const Error&) {
    return false;
  }
  const std::vector<socket_server::ServedRepo> served = repos_->read();
  return std::any_of(workspace.repos.begin(), workspace.repos.end(), [&](const config::ResolvedRepo& repo) {
    return !utils::same_components(repo.repo_path, root_) &&
           std::none_of(served.begin(), served.end(), [&](const socket_server::ServedRepo& entry) {
             return utils::same_components(entry.root, repo.repo_path);
           });
  });
}

}  // namespace zarn::daemon
